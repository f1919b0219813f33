"""Runs tessarik on a small sample document made on the spot and prints what it finds."""
import json

import numpy as np
import pymupdf

import tessarik.document as td


def sample_pdf() -> bytes:
    doc = pymupdf.open()
    page = doc.new_page(width=595, height=842)
    page.insert_text((72, 80), "1.2 Scope", fontsize=16, fontname="hebo", color=(0.8, 0, 0))
    page.insert_text((72, 110), "tessarik reads characters, lines and tables.", fontsize=11)
    page.insert_text((72, 130), "中文文档的版面分析。", fontsize=12, fontname="china-s")
    return doc.tobytes()


def main() -> None:
    doc = td.Document(stream=sample_pdf(), filetype="pdf")
    page = td.Page(doc, 0, *doc[0].rect)
    for block in doc[0].get_text("rawdict")["blocks"]:
        element = td.Paragraph(page, [], *block["bbox"])
        element.layout()
        print(json.dumps(element.json(), ensure_ascii=False))
        lines = element.lines
        if len(lines) == 1 and td.Paragraph.load_paragraph(page, lines).type == "title":
            print("  a title of level", td.Paragraph.load_paragraph(page, lines).level)

    # A ruled 2 x 3 table drawn into a raster, its cells found with their spans.
    grid = np.zeros((60, 90), dtype=np.int64)
    grid[[0, 1, 2, 30, 57, 58, 59], :] = 1
    grid[:, [0, 1, 2, 30, 60, 87, 88, 89]] = 1
    grid[30, 30:60] = 0  # the middle column's two cells are merged
    table = td.Table(page, [], 0, 0, 89, 59)
    for row in table.find_cells_from_grid(grid):
        print([(cell.rect, cell.row_span, cell.col_span) for cell in row])


if __name__ == "__main__":
    main()
