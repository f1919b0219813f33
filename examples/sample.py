"""Builds a small two-page PDF and runs tessarik on it, as a user would.

The PDF (a numbered title, paragraphs in English and Chinese, a ruled table and a picture) is
made here with PyMuPDF. tessarik opens it, analyses every page, and the script writes the
document record (JSON), the plain text, the HTML and the DOCX into examples/out/, then prints
what it found.

    python3 examples/sample.py [output folder]
"""
import json
import pathlib
import sys

import numpy as np
import pymupdf

import tessarik.document as td

HERE = pathlib.Path(__file__).resolve().parent


def sample_picture():
    """A 120 x 80 colour gradient."""
    y, x = np.mgrid[0:80, 0:120]
    rgb = np.stack([x * 2, y * 3, np.full_like(x, 160)], axis=-1).astype(np.uint8)
    return pymupdf.Pixmap(pymupdf.csRGB, 120, 80, rgb.tobytes(), False)


def ruled_table(page, left, top, widths, height, rows):
    # Each rule is a path of its own, as most PDF writers draw table rules; one path around a
    # whole table would be read as a picture.
    right = left + sum(widths)
    rules = [((left, top + i * height), (right, top + i * height)) for i in range(len(rows) + 1)]
    x = left
    for width in [0] + widths:
        x += width
        rules.append(((x, top), (x, top + len(rows) * height)))
    for start, end in rules:
        page.draw_line(start, end, color=(0, 0, 0), width=1)
    for r, row in enumerate(rows):
        x = left
        for width, text in zip(widths, row):
            page.insert_text((x + 6, top + r * height + height - 8), text, fontsize=10,
                             fontname="china-s")
            x += width


def sample_pdf(path):
    doc = pymupdf.open()
    page = doc.new_page(width=595, height=842)
    page.insert_text((72, 80), "1 Introduction", fontsize=16, fontname="hebo", color=(0.8, 0, 0))
    page.insert_textbox(
        pymupdf.Rect(72, 100, 523, 170),
        "tessarik finds the characters, text lines, paragraphs, numbered titles, tables and "
        "pictures of every page, and returns them as a tree of elements that can be written "
        "as a JSON record or as plain text.", fontsize=11)
    page.insert_textbox(pymupdf.Rect(72, 180, 523, 230),
                        "中文文档的版面分析：标题、段落、表格和图片。", fontsize=12,
                        fontname="china-s")
    page.insert_text((72, 270), "1.1 Results", fontsize=13, fontname="hebo", color=(0, 0, 0.7))
    ruled_table(page, 72, 290, [120, 120, 120], 26,
                [["名称", "数量", "单价"], ["纸张", "10", "2.5"], ["墨水", "3", "40"]])
    page = doc.new_page(width=595, height=842)
    page.insert_text((72, 80), "2 Pictures", fontsize=16, fontname="hebo", color=(0.8, 0, 0))
    page.insert_image(pymupdf.Rect(72, 110, 312, 270), pixmap=sample_picture())
    page.insert_textbox(pymupdf.Rect(72, 290, 523, 340),
                        "The picture above is a gradient drawn by the script.", fontsize=11)
    doc.save(path)
    doc.close()


def main():
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else HERE / "out"
    out.mkdir(parents=True, exist_ok=True)
    pdf_path = out / "sample.pdf"
    sample_pdf(str(pdf_path))

    doc = td.Document(str(pdf_path))
    doc.parse()
    with open(out / "sample.json", "w", encoding="utf-8") as f:
        json.dump(doc.json(), f, ensure_ascii=False, indent=1)
    (out / "sample.txt").write_text(doc.text, encoding="utf-8")
    (out / "sample.html").write_text(doc.html(), encoding="utf-8")
    doc.save_to_docx(str(out / "sample.docx"))
    written = ["sample.json", "sample.txt", "sample.html", "sample.docx"]

    for page in doc.pages:
        kinds = [element.type for element in page.meta_list]
        print(f"page {page.index}: {len(kinds)} elements: {', '.join(kinds)}")
    print(f"wrote {', '.join(written)} to {out}")


if __name__ == "__main__":
    main()
