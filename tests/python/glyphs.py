"""Every visible character of a page's text layer once in the parse: in exactly one element of
its page, and so once in the document's text, HTML and DOCX."""
import collections
import contextlib
import html.parser
import io

import docx
import pymupdf
from docx.table import Table as DocxTable


def glyph(c, bbox):
    return c, tuple(round(v, 3) for v in bbox)


def text_layer(pdf_page):
    """The page's characters as the analysis reads them, white space left out: those the page
    shows, not those a clip path cuts away or that lie past its edge."""
    found = collections.Counter()
    for block in pdf_page.get_textpage(flags=pymupdf.TEXT_MEDIABOX_CLIP).extractRAWDICT()["blocks"]:
        for line in block.get("lines", ()):
            for span in line["spans"]:
                for ch in span["chars"]:
                    if not ch["c"].isspace():
                        found[glyph(ch["c"], ch["bbox"])] += 1
    return found


def held(page):
    """The characters the page's elements hold (a table's through its cells)."""
    found = collections.Counter()
    for element in page.meta_list:
        element.text  # a table's characters are its cells'; reading the text gathers them
        for ch in element.chars:
            if not ch.str.isspace():
                found[glyph(ch.str, (ch.x, ch.y, ch.r, ch.b))] += 1
    return found


def letters(counts):
    out = collections.Counter()
    for (c, _), n in counts.items():
        out[c] += n
    return out


def visible(text):
    return collections.Counter(c for c in text if not c.isspace())


class _HtmlText(html.parser.HTMLParser):
    """The text of the page bodies, without the page headings (h1) and the style sheet."""

    def __init__(self):
        super().__init__()
        self.skip, self.parts = 0, []

    def handle_starttag(self, tag, attrs):
        self.skip += tag in ("h1", "style", "title")

    def handle_endtag(self, tag):
        self.skip -= tag in ("h1", "style", "title")

    def handle_data(self, data):
        if not self.skip:
            self.parts.append(data)


def html_text(markup):
    parser = _HtmlText()
    parser.feed(markup)
    return "".join(parser.parts)


def docx_text(path):
    parts = []
    for block in docx.Document(str(path)).iter_inner_content():
        if isinstance(block, DocxTable):
            parts.extend(cell.text for row in block.rows for cell in row.cells)
        else:
            parts.append(block.text)
    return "".join(parts)


def parsed(td, pdf_bytes):
    doc = td.Document(pdf_bytes)
    with contextlib.redirect_stdout(io.StringIO()):
        doc.parse()
    return doc


def assert_each_glyph_once(doc, docx_path=None):
    """Every page's text layer is held by its elements exactly once; the text, HTML and (when a
    path is given) DOCX exports hold the same characters."""
    layer = collections.Counter()
    for page in doc.pages:
        expected, got = text_layer(page.own), held(page)
        lost, doubled = expected - got, got - expected
        assert not lost and not doubled, (
            f"page {page.index}: lost {sorted(lost.elements())[:10]}, "
            f"held twice or not drawn {sorted(doubled.elements())[:10]}")
        layer += expected
    chars = letters(layer)
    assert visible(doc.text) == chars
    assert visible(html_text(doc.html())) == chars
    if docx_path is not None:
        with contextlib.redirect_stdout(io.StringIO()):
            doc.save_to_docx(str(docx_path))
        assert visible(docx_text(docx_path)) == chars
