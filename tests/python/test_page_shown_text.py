"""Text the page does not show stays out of the parse: characters a clip path cuts away or that
lie past the page's edge are in no element and no export, on a page read as it stands and on
one read through its turn, as PyMuPDF's own get_text("rawdict") leaves them out."""
import collections

import pymupdf
import pytest

import pdfs
from glyphs import assert_each_glyph_once, docx_text, glyph, held, html_text, parsed


def clipped(page, clip):
    """Wraps the page's whole content in a clip path: `clip` is the path's operators, in the
    PDF's own coordinates (origin at the bottom left)."""
    page.clean_contents()
    doc, [xref] = page.parent, page.get_contents()
    doc.update_stream(xref, clip + b"\n" + doc.xref_stream(xref) + b"\nQ")


def cell_overflow(page):
    """One ruled row whose first cell's text runs on under the second cell, cut at the rule by
    a clip to the first cell, as spreadsheet exports cut overflowing cell text."""
    for x in (72, 172, 272):
        page.draw_line((x, 100), (x, 120))
    for y in (100, 120):
        page.draw_line((72, y), (272, y))
    page.insert_text((76, 114), "Overflowing cell text is cut at the rule", fontsize=10)
    page.insert_text((176, 114), "B2", fontsize=10)
    clipped(page, b"q 72 722 100 20 re W n")


def past_the_edge(page):
    """Lines running past the right edge and a line below the bottom edge of the page."""
    page.insert_text((20, 50), "Plain line on the page", fontsize=12)
    page.insert_text((180, 100), "A line running past the right edge", fontsize=12)
    page.insert_text((20, 260), "Below the bottom edge", fontsize=12)


def upright_lines(page):
    for i in range(4):
        page.insert_text((72, 100 + 20 * i), f"Line {i} of text whose end a clip cuts away",
                         fontsize=12)


def upright_lines_clipped(page):
    upright_lines(page)
    clipped(page, b"q 0 0 250 792 re W n")


def page_pdf(draw, size):
    return pdfs.to_bytes(pdfs.upright_pdf(draw, size))


PAGES = {
    "clip path": (lambda: page_pdf(cell_overflow, (595, 842)), True),
    "past the edge": (lambda: page_pdf(past_the_edge, (300, 200)), False),
    "turned, with a clip path": (
        lambda: pdfs.turned_pdf(upright_lines_clipped, (612, 792), 90), True),
    "plain": (lambda: page_pdf(upright_lines, (612, 792)), False),
}


def glyphs(blocks):
    return collections.Counter(
        glyph(ch["c"], ch["bbox"]) for block in blocks for line in block.get("lines", ())
        for span in line["spans"] for ch in span["chars"] if not ch["c"].isspace())


@pytest.mark.parametrize("name", PAGES)
def test_the_page_holds_the_characters_the_library_reports(td, tmp_path, name):
    make, hides = PAGES[name]
    doc = parsed(td, make())
    [page] = doc.pages
    shown = glyphs(page.own.get_text("rawdict")["blocks"])
    drawn = glyphs(page.own.get_textpage(flags=0).extractRAWDICT()["blocks"])
    assert shown and (shown != drawn) == hides  # the page really hides text, or none
    assert held(page) == shown
    assert_each_glyph_once(doc, tmp_path / "page.docx")


def test_a_page_showing_part_of_another_leaves_out_the_rest(td, tmp_path):
    """A page that shows only the upper part of another page (a clip of show_pdf_page) does not
    give the hidden footer."""
    source = pymupdf.open()
    page = source.new_page(width=595, height=842)
    page.insert_text((72, 100), "Visible line inside", fontsize=12)
    page.insert_text((72, 800), "HIDDEN FOOTER 12345", fontsize=12)
    shown = pymupdf.open()
    shown.new_page(width=595, height=842).show_pdf_page(
        pymupdf.Rect(0, 0, 595, 700), source, 0, clip=pymupdf.Rect(0, 0, 595, 700))
    doc = parsed(td, shown.tobytes())
    docx_path = tmp_path / "shown.docx"
    assert_each_glyph_once(doc, docx_path)
    for text in (doc.text, html_text(doc.html()), docx_text(docx_path)):
        assert "Visible line inside" in text and "HIDDEN" not in text
