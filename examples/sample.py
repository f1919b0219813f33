"""Runs tessarik on a small sample document made on the spot and prints its records."""
import json

import pymupdf

import tessarik.document as td


def sample_pdf() -> bytes:
    doc = pymupdf.open()
    page = doc.new_page(width=595, height=842)
    page.insert_text((72, 80), "1 Introduction", fontsize=16, fontname="helv")
    page.insert_text((72, 110), "tessarik reads characters, lines and tables.", fontsize=11)
    page.insert_text((72, 140), "中文文档", fontsize=12, fontname="china-s")
    return doc.tobytes()


def main() -> None:
    doc = pymupdf.open(stream=sample_pdf(), filetype="pdf")
    raw = doc[0].get_text("rawdict")
    for block in raw["blocks"]:
        for line in block.get("lines", []):
            for span in line["spans"]:
                box = td.Box.load_span(span)
                print(json.dumps(box.json(), ensure_ascii=False))


if __name__ == "__main__":
    main()
