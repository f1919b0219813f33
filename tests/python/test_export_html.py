import base64
import io
import re

import pymupdf
import pytest
from PIL import Image

from export_samples import (blank_page, cell, element, embedded_picture, paged, pdf_page,
                            picture_document, table)
from glyphs import parsed

# The page skeleton, line by line: (leading white space, rest of the line).
TEMPLATE_LINES = [
    ("", ""),
    (" " * 14, '<!DOCTYPE html><head><meta charset="UTF-8"><title></title><style>'),
    (" " * 18, "h1{text-align: center}"),
    (" " * 18, "p {text-indent:2em;}"),
    (" " * 18, "th {background-color: #5182BB;text-align: center;font-size: 14px;"
               "font-weight: bold;}"),
    (" " * 18, "table, td {color: #000;}"),
    (" " * 18, "tr, th {border:1px solid #5182BB;}"),
    (" " * 18, "tr:nth-child(even) {background-color: #f2f2f2;}"),
    (" " * 18, "tr:hover {background-color:#f5f5f5;}"),
    (" " * 18, "td{padding: 5px 20px;font-size: 12px;font-family:Verdana; text-align: left;"
               "border:1px solid #5182BB;}"),
    ("\t" + " " * 14, "td[colspan]{text-align: center;}"),
    (" " * 18, "table tbody {display: block;width: 1000px;overflow-x: scroll;"
               "border-collapse:collapse;}"),
    (" " * 14, "</style></head><body></body></html>"),
    (" " * 14, ""),
]
TEMPLATE = "\n".join(lead + rest for lead, rest in TEMPLATE_LINES)
HEAD, TAIL = TEMPLATE.split("<body></body>")
SEPARATOR = '\n<div style="border:2px solid #FF0000"></div>\n'


def body_of(html):
    assert html.startswith(HEAD) and html.endswith(TAIL)
    return html[len(HEAD):len(html) - len(TAIL)]


def test_template_is_written_character_for_character(td):
    assert len(TEMPLATE) == 819 and TEMPLATE.count("\n") == 13 and TEMPLATE.isascii()
    assert [len(lead + rest) for lead, rest in TEMPLATE_LINES] == [
        0, 79, 40, 38, 102, 42, 52, 65, 54, 119, 47, 105, 49, 14]
    doc = td.Document(None)
    doc.pages = []
    html = doc.html()
    assert html == HEAD + TAIL and len(html) == 806
    assert "</style></head></html>\n" + " " * 14 == html[-37:]
    assert "<body" not in html and "</body>" not in html


def test_pages_get_headings_by_position_and_red_separators(td):
    page = blank_page(td)
    doc = td.Document(None)
    doc.pages = [page, blank_page(td), page]
    html = doc.html()
    assert body_of(html) == SEPARATOR.join(f"<h1>第{n}页</h1>" for n in (1, 2, 3))
    assert "<body" not in html and "</body>" not in html


def test_element_kinds(td):
    page = blank_page(td)
    elements = [
        element(td, td.Paragraph, page, "Some ", "text"),
        element(td, td.Title, page, "1.2 Scope"),
        td.Line(page, [], 0, 100, 500, 101),
        table(td, page, [cell(td, "a"), cell(td, "b", spans=(1, 2))]),
        element(td, td.Header, page, "head"),
        element(td, td.Footer, page, "foot"),
        element(td, td.Catelog, page, "1 Intro .... 3"),
        element(td, td.Graph, None, "no page"),
        element(td, td.Title, page, "1.2.3.4.5.6 Deep"),
    ]
    doc = paged(td.Document(None), (page, elements))
    assert body_of(doc.html()) == "\n".join([
        "<h1>第1页</h1>",
        "<p>Some text</p>",
        "<h3>1.2 Scope</h3>",
        '<div style="border:1px solid #CCC"></div>',
        "<table>\n<tbody><tr>\n<td>a</td>\n<td colspan=2>b</td>\n\n</tr></tbody>\n</table>",
        "", "", "",
        "<p>no page</p>",
        "<h7>1.2.3.4.5.6 Deep</h7>",
    ])


def test_empty_piece_at_the_end_of_a_page_leaves_a_line_feed(td):
    page = blank_page(td)
    doc = paged(td.Document(None), (page, [element(td, td.Footer, page, "f")]), (blank_page(td), []))
    assert body_of(doc.html()) == "<h1>第1页</h1>\n" + SEPARATOR + "<h1>第2页</h1>"


def test_texts_are_escaped_and_keep_their_backslashes(td):
    page = blank_page(td)
    elements = [
        element(td, td.Paragraph, page, "a<b>&c\\d"),
        element(td, td.Title, page, "1 <script>x\\</script>"),
        table(td, page, [cell(td, "c\\<d"), cell(td, "\\")]),
    ]
    body = body_of(paged(td.Document(None), (page, elements)).html())
    assert "<p>a&lt;b&gt;&amp;c\\d</p>" in body
    assert "<h2>1 &lt;script&gt;x\\&lt;/script&gt;</h2>" in body
    assert "<td>c\\&lt;d</td>\n<td>\\</td>" in body
    assert "<script" not in body


def test_a_parsed_path_keeps_its_backslashes(td):
    written = r"Path E:\FR\FM\06AUP1.SGM and a \n here"
    pdf = pymupdf.open()
    pdf.new_page().insert_text((72, 100), written, fontsize=11)
    doc = parsed(td, pdf.tobytes())
    assert doc.text == written
    assert f"<p>{written}</p>" in body_of(doc.html())


CONTROLS = "\x01\x02\x07\x08\x0b\x0c\x1f"


def test_control_characters_are_left_out_but_tabs_and_line_ends_stay(td):
    """Characters that a PDF text layer may carry and that markup cannot hold: HTML parsers
    report each as an error, as the DOCX writer refuses them."""
    text = f"a{CONTROLS}b\tc\rd\ne\ud800\ufffe\uffffz"
    doc, rgb_xref, _ = picture_document(td)
    page = pdf_page(td, doc)
    elements = [element(td, td.Paragraph, page, text), element(td, td.Title, page, "1 " + text),
                table(td, page, [cell(td, text)]), embedded_picture(td, page, rgb_xref, text)]
    body = body_of(paged(doc, (page, elements)).html())
    kept = "ab\tc\rd\nez"
    assert f"<p>{kept}</p>\n<h2>1 {kept}</h2>" in body
    assert f"<td>{kept}</td>" in body and f'"/><p>{kept}</p>' in body
    assert not set(CONTROLS + "\ud800\ufffe\uffff") & set(body)


def test_reading_the_text_refills_a_paragraph(td):
    page = blank_page(td)
    p = element(td, td.Paragraph, page, "ocr")
    p.chars = []
    doc = paged(td.Document(None), (page, [p]))
    assert "<p>ocr</p>" in doc.html()
    assert "".join(c.str for c in p.chars) == "ocr"


def data_urls(html):
    return [base64.b64decode(u, validate=True)
            for u in re.findall(r'<img src="data:image/png;base64,([A-Za-z0-9+/=]*)"/>', html)]


def test_pictures_are_png_data_urls_of_their_pixel_size(td):
    doc, rgb_xref, cmyk_xref = picture_document(td)
    page = pdf_page(td, doc)
    drawn = td.Graph(page, [], 20, 20, 60, 60)
    paged(doc, (page, [drawn, embedded_picture(td, page, rgb_xref),
                       embedded_picture(td, page, cmyk_xref)]))
    pngs = data_urls(doc.html())
    assert len(pngs) == 3
    images = [Image.open(io.BytesIO(png)) for png in pngs]
    assert [(im.format, im.size) for im in images] == [
        ("PNG", (120, 120)), ("PNG", (5, 4)), ("PNG", (8, 6))]
    assert images[0].convert("RGB").getpixel((60, 60)) == (255, 0, 0)
    r, g, b = images[2].convert("RGB").getpixel((1, 1))  # the CMYK picture, now RGB
    assert images[2].mode in ("RGB", "RGBA") and r > 200 and g < 80 and b < 80


@pytest.mark.parametrize("caption, expected", [
    (" 图 1 ", "<p> 图 1 </p>"),
    ("a<b", "<p>a&lt;b</p>"),
    ("   ", ""),
    (None, ""),
])
def test_picture_captions(td, caption, expected):
    doc, rgb_xref, _ = picture_document(td)
    page = pdf_page(td, doc)
    g = embedded_picture(td, page, rgb_xref, *([caption] if caption is not None else []))
    body = body_of(paged(doc, (page, [g])).html())
    piece = body.split("\n")[1]
    assert re.fullmatch(r'<img src="data:image/png;base64,[A-Za-z0-9+/=]+"/>' + re.escape(expected),
                        piece)


def test_html_takes_no_arguments(td):
    with pytest.raises(TypeError):
        td.Document(None).html(1)
