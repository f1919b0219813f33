"""Inputs that the HTML and DOCX exports must write whole, without raising."""
import base64
import io
import re

import docx
import pytest
from docx.shared import RGBColor
from PIL import Image

from export_samples import (blank_page, blocks, cell, element, embedded_picture, only_run, paged,
                            pdf_page, picture_document, table, text_line)


def cmyk_picture(td, page, xrefs):
    return [embedded_picture(td, page, xrefs["cmyk"], "cmyk", rect=(0, 0, 8, 6))]


def ocr_paragraph(td, page, _):
    p = element(td, td.Paragraph, page, "ocr text")
    p.chars = []  # as the OCR road leaves it: characters only in the lines
    return [p]


def deep_title(td, page, _):
    return [element(td, td.Title, page, "1.2.3.4.5.6.7.8.9.10.11 Deep")]


def title_without_characters(td, page, _):
    return [td.Title(page, [], 0, 0, 100, 20)]


def catalogue_line_without_characters(td, page, _):
    return [td.Catelog(page, [td.TextLine([]), text_line(td, "2 Next", height=8)])]


def table_wider_than_its_columns(td, page, _):
    t = table(td, page, [cell(td, "a")], [cell(td, "b"), cell(td, "c"), cell(td, "d")])
    assert (t.rows, t.cols) == (2, 1)
    back = td.Table.load(td.Dict(t.json()))  # a table read back from its record
    return [t, back]


def table_with_more_rows_than_counted(td, page, _):
    return [table(td, page, [cell(td, "a")], [cell(td, "b")], counts=(1, 1))]


def table_without_cells(td, page, _):
    return [td.Table(page, [], 0, 0, 100, 40)]


def control_characters(td, page, _):
    return [element(td, td.Paragraph, page, "a\x00b\x0bc\ufffe\ud800d"),
            element(td, td.Title, page, "1 T\x01itle"),
            table(td, page, [cell(td, "c\x1fell")])]


def ruling_line(td, page, _):
    return [td.Line(page, [], 0, 10, 500, 11)]


def markup_in_text(td, page, xrefs):
    return [element(td, td.Paragraph, page, "<b>x</b>"),
            embedded_picture(td, page, xrefs["rgb"], "<i>cap</i>")]


def pictures_without_pixels(td, page, _):
    # Rendered regions off the page or without width give images of no pixel.
    return [element(td, td.Graph, page, "off the page", rect=(300, 400, 350, 450)),
            td.Graph(page, [], 10, 10, 10, 50)]


# name, elements, DOCX body (before the page break), pieces of the HTML body
CASES = [
    ("cmyk picture", cmyk_picture, [("picture", 8 * 12700, 6 * 12700), ("p", "cmyk")],
     ["<p>cmyk</p>"]),
    ("ocr paragraph", ocr_paragraph, [("p", "ocr text")], ["<p>ocr text</p>"]),
    ("title level 11", deep_title, [("Heading 9", "1.2.3.4.5.6.7.8.9.10.11 Deep")],
     ["<h12>1.2.3.4.5.6.7.8.9.10.11 Deep</h12>"]),
    ("title without characters", title_without_characters, [("Heading 1", "")], ["<h2></h2>"]),
    ("catalogue line without characters", catalogue_line_without_characters,
     [("p", "2 Next")], []),
    ("table wider than its columns", table_wider_than_its_columns,
     [("table", 2, 3), ("table", 2, 3)], ["<td>d</td>"]),
    ("table with more rows than counted", table_with_more_rows_than_counted, [("table", 2, 1)],
     ["<td>b</td>"]),
    ("table without cells", table_without_cells, [],
     ["<table>\n<tbody></tbody>\n</table>"]),
    ("control characters", control_characters,
     [("p", "abcd"), ("Heading 1", "1 Title"), ("table", 1, 1)],
     ["<p>abcd</p>", "<h2>1 Title</h2>", "<td>cell</td>"]),
    ("ruling line", ruling_line, [("rule",)], ['<div style="border:1px solid #CCC"></div>']),
    ("pictures without pixels", pictures_without_pixels, [("p", "off the page")],
     ["<h1>第1页</h1>\n<p>off the page</p>\n</html>"]),
    ("markup in text", markup_in_text, [("p", "<b>x</b>"), ("picture", 40 * 12700, 30 * 12700),
                                        ("p", "<i>cap</i>")],
     ["<p>&lt;b&gt;x&lt;/b&gt;</p>", "<p>&lt;i&gt;cap&lt;/i&gt;</p>"]),
]


@pytest.mark.parametrize("build, docx_body, html_pieces", [c[1:] for c in CASES],
                         ids=[c[0] for c in CASES])
def test_written_whole(td, tmp_path, build, docx_body, html_pieces):
    doc, rgb_xref, cmyk_xref = picture_document(td)
    page = pdf_page(td, doc)
    paged(doc, (page, build(td, page, {"rgb": rgb_xref, "cmyk": cmyk_xref})))
    path = tmp_path / "faults.docx"
    doc.save_to_docx(str(path))
    assert blocks(docx.Document(str(path))) == docx_body + [("break",)]
    html = doc.html()
    for piece in html_pieces:
        assert piece in html
    for url in re.findall(r'base64,([^"]*)"', html):
        assert Image.open(io.BytesIO(base64.b64decode(url))).format == "PNG"


def test_title_without_characters_is_black_and_ocr_paragraph_keeps_its_format(td, tmp_path):
    page = blank_page(td)
    untitled = td.Title(page, [], 0, 0, 100, 20)
    ocr = element(td, td.Paragraph, page, "ocr", height=36, color=0xFF0000)
    ocr.chars = []
    doc = paged(td.Document(None), (page, [untitled, ocr]))
    doc.save_to_docx(str(tmp_path / "a.docx"))
    d = docx.Document(str(tmp_path / "a.docx"))
    heading, paragraph = d.paragraphs[:2]
    assert only_run(heading).bold and only_run(heading).font.color.rgb == RGBColor(0, 0, 0)
    run = only_run(paragraph)
    assert run.font.color.rgb == RGBColor(255, 0, 0) and run.font.size.pt == 36
    assert [c.str for c in ocr.chars] == list("ocr")


def test_paragraph_with_no_characters_anywhere_writes_nothing(td, tmp_path, capsys):
    page = blank_page(td)
    doc = paged(td.Document(None), (page, [td.Paragraph(page, [], 0, 0, 10, 10)]))
    capsys.readouterr()
    doc.save_to_docx(str(tmp_path / "a.docx"))
    assert capsys.readouterr().out == "\n"
    assert blocks(docx.Document(str(tmp_path / "a.docx"))) == [("break",)]


def test_cmyk_picture_shows_through_its_png(td, monkeypatch):
    # Showing goes through the same PNG encoding as the exports, so it converts too.
    shown = []
    monkeypatch.setattr(Image.Image, "show",
                        lambda self, title=None: shown.append((self.format, self.size, title)))
    doc, _, cmyk_xref = picture_document(td)
    embedded_picture(td, pdf_page(td, doc), cmyk_xref, "cmyk").show()
    assert shown == [("PNG", (8, 6), "cmyk")]
