"""A page that the PDF displays turned (its /Rotate) and whose text reads along the page as
displayed is read so: its elements, their order, titles, columns and its tables' rows and
cells are those of the same page upright, in the text, HTML and DOCX as well, while every
rectangle of its elements, lines, table cells and characters stays in the unrotated frame of
the page's raw text. A page whose text stands upright in the unrotated frame, which the turn
shows sideways, is read in that frame, as its text runs."""
import contextlib
import io
import json
import os
import re
import subprocess
import sys

import docx
import numpy as np
import pymupdf
import pytest

import pdfs
from export_samples import blocks
from glyphs import assert_each_glyph_once

SALES = [["Region", "Q1", "Q2", "Q3"], ["North", "120", "135", "150"],
         ["South", "98", "101", "110"]]


def draw_sales(page):
    """A caption line over a ruled table of 3 rows and 4 columns."""
    page.insert_text((72, 80), "Quarterly sales by region", fontsize=14)
    x0, y0, w, h = 72, 120, 120, 30
    for i in range(len(SALES) + 1):
        page.draw_line((x0, y0 + i * h), (x0 + 4 * w, y0 + i * h))
    for j in range(5):
        page.draw_line((x0 + j * w, y0), (x0 + j * w, y0 + len(SALES) * h))
    for i, row in enumerate(SALES):
        for j, text in enumerate(row):
            page.insert_text((x0 + j * w + 8, y0 + i * h + 20), text, fontsize=11)


STORES = [["Store", "Units", "Share"], ["Oslo", "1200", "31%"], ["Bergen", "950", "24%"],
          ["Tromso", "610", "16%"]]
LEFT = [["The northern stores sold more in every quarter of the",
         "year than the southern ones, and the gap grew after the",
         "new warehouse opened in the spring of that year."],
        ["Prices stayed flat through the year while the costs of",
         "transport rose by a tenth, so margins fell slightly."]]
RIGHT = [["Units sold per store, by quarter and region, are listed",
          "below for the three largest stores of the chain."],
         ["The remaining stores sold the rest of the units and",
          "are left out of the table above for brevity."]]


def draw_two_columns(page):
    """A bold numbered title and two paragraphs on the left; a paragraph, a table without
    rules and a paragraph on the right."""
    page.insert_text((50, 70), "1 Regional results", fontname="hebo", fontsize=14)

    def paragraph(x, y, lines):
        for i, text in enumerate(lines):
            page.insert_text((x, y + 13 * i), text, fontsize=10)

    paragraph(50, 110, LEFT[0])
    paragraph(50, 170, LEFT[1])
    paragraph(330, 110, RIGHT[0])
    for i, row in enumerate(STORES):
        for j, text in enumerate(row):
            page.insert_text((340 + 80 * j, 160 + 20 * i), text, fontsize=10)
    paragraph(330, 260, RIGHT[1])


def draw_figure(page):
    """A caption over an embedded image, a note in a drawn box beside it, and a paragraph
    under a ruling line."""
    page.insert_text((72, 80), "Figure 2: output of the new plant", fontsize=12)
    page.insert_image(pymupdf.Rect(72, 110, 312, 270), pixmap=pdfs.picture(60, 40, seed=3))
    page.draw_rect(pymupdf.Rect(380, 140, 560, 200), color=(0, 0, 0), width=1)
    page.insert_text((392, 175), "Provisional figures", fontsize=11)
    page.draw_line((72, 330), (560, 330))
    page.insert_text((72, 360), "The plant reached full output in its third month.", fontsize=11)


# (name, draw, upright size, size of the turned page or None for the upright one's turned,
# the structure the upright page parses to).
PAGES = [
    ("ruled table", draw_sales, (792, 612), (612, 792), [
        ("Paragraph", "Quarterly sales by region", None),
        ("Table", "".join(sum(SALES, [])), SALES)]),
    ("two columns", draw_two_columns, (595, 842), None, [
        ("Title", "1 Regional results", None),
        ("Paragraph", "".join(LEFT[0]), None),
        ("Paragraph", "".join(LEFT[1]), None),
        ("Paragraph", "".join(RIGHT[0]), None),
        ("Table", "".join(sum(STORES, [])), STORES),
        ("Paragraph", "".join(RIGHT[1]), None)]),
    ("figure", draw_figure, (612, 792), None, [
        ("Paragraph", "Figure 2: output of the new plant", None),
        ("Graph", "", None),
        ("Graph", "Provisional figures", None),
        ("Line", "", []),
        ("Paragraph", "The plant reached full output in its third month.", None)]),
]


def parsed(td, pdf_bytes):
    doc = td.Document(pdf_bytes)
    with contextlib.redirect_stdout(io.StringIO()):
        doc.parse()
    return doc


def structure(td, page):
    """Kind, text and (for a table) the texts of its rows' cells, element by element."""
    def cells(e):
        return [[c.text for c in row.boxs] for row in e.lines] if isinstance(e, td.Table) else None

    return [(type(e).__name__, e.text, cells(e)) for e in page.meta_list]


def html_rows(markup):
    return [re.findall(r"<td[^>]*>(.*?)</td>", row, re.S)
            for row in re.findall(r"<tr>(.*?)</tr>", markup, re.S)]


def docx_body(doc, path):
    """The DOCX body's blocks in order, its tables' rows of cell texts and widths, its
    paragraphs' font sizes and its pictures' sizes: what is written is sized as the page was
    read."""
    with contextlib.redirect_stdout(io.StringIO()):
        doc.save_to_docx(str(path))
    written = docx.Document(str(path))
    return (blocks(written),
            [[[(c.text, c.width) for c in row.cells] for row in t.rows] for t in written.tables],
            [[run.font.size for run in p.runs] for p in written.paragraphs],
            [(shape.width, shape.height) for shape in written.inline_shapes])


def held_boxes(page):
    """The visible characters the page's elements hold, with their boxes as they are."""
    out = []
    for e in page.meta_list:
        e.text  # a table gathers its characters from its cells
        out += [(c.str, (c.x, c.y, c.r, c.b)) for c in e.chars if not c.str.isspace()]
    return sorted(out)


def raw_boxes(pdf_page):
    """The visible characters of the page's raw text (those the page shows), with their boxes
    as they are."""
    raw = pdf_page.get_textpage(flags=pymupdf.TEXT_MEDIABOX_CLIP).extractRAWDICT()
    return sorted((ch["c"], tuple(ch["bbox"]))
                  for block in raw["blocks"]
                  for line in block.get("lines", ()) for span in line["spans"]
                  for ch in span["chars"] if not ch["c"].isspace())


def shown(page, rect):
    """A rectangle (x, y, r, b) of the unrotated frame as the page displays it."""
    return tuple(pymupdf.Rect(rect) * page.own.rotation_matrix)


def placed_boxes(td, page):
    """Every element, text line, piece (a table's cells moved onto the page) and character
    of the page, as (what, rectangle on the page, its characters)."""
    out = []
    for e in page.meta_list:
        e.text  # a table gathers its characters from its cells
        out.append(("element", (e.x, e.y, e.r, e.b), e.chars))
        cells = isinstance(e, td.Table) and not isinstance(e, td.Line)
        for line in e.lines:
            out.append(("line", (line.x, line.y, line.r, line.b), line.chars))
            for p in line.boxs:
                dx, dy = (e.x, e.y) if cells else (0, 0)
                out.append(("piece", (p.x + dx, p.y + dy, p.r + dx, p.b + dy), p.chars))
    return out


def displayed_doc(td, draw, size, target, rotation):
    """A document whose page displays exactly what the turned page displays, unturned: the
    upright page when the turned one shows it at its own size, else the turned page at
    rotation 0."""
    if target is None or tuple(target) == (size[::-1] if rotation % 180 else size):
        return parsed(td, pdfs.upright_pdf(draw, size).tobytes())
    return parsed(td, pdfs.turned_pdf(draw, size, 0, target))


def displayed_page_of(td, draw, size, target, rotation):
    return displayed_doc(td, draw, size, target, rotation).pages[0]


@pytest.mark.parametrize("rotation", [0, 90, 180, 270])
@pytest.mark.parametrize("name, draw, size, target, expected", PAGES, ids=[p[0] for p in PAGES])
def test_turned_page_reads_as_the_upright_page(td, tmp_path, name, draw, size, target,
                                               expected, rotation):
    upright = parsed(td, pdfs.upright_pdf(draw, size).tobytes())
    doc = parsed(td, pdfs.turned_pdf(draw, size, rotation, target))
    page = doc.pages[0]
    assert page.own.rotation == rotation and page.json()["rotate"] == rotation
    # The structure is the upright page's, in every export too.
    assert structure(td, upright.pages[0]) == expected
    assert structure(td, page) == expected
    assert doc.text == upright.text
    rows = [row for kind, _, cells in expected if kind == "Table" for row in cells]
    assert html_rows(doc.html()) == html_rows(upright.html()) == rows
    assert docx_body(doc, tmp_path / "turned.docx") == docx_body(
        displayed_doc(td, draw, size, target, rotation), tmp_path / "shown.docx")
    # Characters are those of the raw text, boxes in its unrotated frame, each held once, to
    # the last bit (the reading made through the turn places them a little off).
    assert_each_glyph_once(doc, tmp_path / "glyphs.docx")
    assert held_boxes(page) == raw_boxes(page.own)
    # Turned as the page displays them, elements, lines, cells and characters stand where
    # the same things stand on a page that displays the same unturned.
    ours, theirs = placed_boxes(td, page), placed_boxes(td, displayed_page_of(
        td, draw, size, target, rotation))
    assert [what for what, *_ in ours] == [what for what, *_ in theirs]
    for (what, rect, chars), (_, their_rect, their_chars) in zip(ours, theirs):
        assert shown(page, rect) == pytest.approx(their_rect, abs=1e-3), what
        assert [shown(page, (c.x, c.y, c.r, c.b)) for c in chars] == [
            pytest.approx((c.x, c.y, c.r, c.b), abs=1e-3) for c in their_chars]
    # The rasters are the page's as displayed; a table's window looks into the page's.
    height, width = int(page.own.rect.height), int(page.own.rect.width)
    assert page.grid.shape == page.binary.shape == (height, width)
    assert all(np.shares_memory(t.grid, page.grid)
               for t in page.meta_list if isinstance(t, td.Table) and t.grid is not None)


@pytest.mark.parametrize("rotation", [90, 180, 270])
@pytest.mark.parametrize("name, draw, size, target, expected", PAGES, ids=[p[0] for p in PAGES])
def test_page_shown_sideways_reads_as_its_text_runs(td, tmp_path, name, draw, size, target,
                                                    expected, rotation):
    """Upright in its unrotated frame, shown sideways by its /Rotate: read in that frame, it
    parses as it does without the turn, rasters included; the DOCX sizes its text and tables as
    there, and its pictures as their images stand (a drawn one renders as displayed)."""
    upright = parsed(td, pdfs.upright_pdf(draw, size).tobytes())
    sideways = pdfs.upright_pdf(draw, size)
    sideways[0].set_rotation(rotation)
    doc = parsed(td, sideways.tobytes())
    page, ref = doc.pages[0], upright.pages[0]
    assert structure(td, page) == expected
    assert [e.json() for e in page.meta_list] == [e.json() for e in ref.meta_list]
    assert np.array_equal(page.grid, ref.grid) and np.array_equal(page.binary, ref.binary)
    assert held_boxes(page) == raw_boxes(page.own)
    ours, theirs = docx_body(doc, tmp_path / "ours.docx"), docx_body(upright, tmp_path / "up.docx")
    assert ours[1:3] == theirs[1:3]
    drawn = [not isinstance(e.img_id, int) for e in page.meta_list if isinstance(e, td.Graph)]
    assert ours[3] == [size[::-1] if turned and rotation % 180 else size
                       for turned, size in zip(drawn, theirs[3])]


def test_elements_of_an_override_are_not_turned(td):
    """parse turns back what get_base_metas read turned; a subclass that gives its own base
    elements, in the frame of the page's raw text, gets them as they are."""
    doc = td.Document(pdfs.turned_pdf(draw_sales, (792, 612), 90))

    class Given(td.Page):
        def get_base_metas(self):
            self.grid = np.zeros((612, 792), dtype=np.int64)
            chars = [td.Char(c, 100 + 8 * i, 100, 108 + 8 * i, 112) for i, c in enumerate("hello")]
            line = td.TextLine([td.Box(chars, 100, 100, 140, 112)], 100, 100, 140, 112)
            return [td.Paragraph(self, [line], 100, 100, 140, 112)]

    page = Given(doc, 0, 0, 0, 612, 792)
    page.parse()
    [p] = page.meta_list
    assert (p.text, (p.x, p.y, p.r, p.b)) == ("hello", (100, 100, 140, 112))
    assert [(c.x, c.y) for c in p.chars] == [(100 + 8 * i, 100) for i in range(5)]


class StandIn:
    """A PDF page whose attributes `hidden` are missing and whose own reading of its raw text
    (the one made without a turn) goes through `odd` first."""

    def __init__(self, page, hidden=(), odd=None):
        self._page, self._hidden, self._odd = page, hidden, odd

    def __getattr__(self, name):
        if name in self._hidden:
            raise AttributeError(name)
        if name == "get_textpage" and self._odd:
            return self._text_page
        return getattr(self._page, name)

    def _text_page(self, *args, **kwargs):
        text_page = self._page.get_textpage(*args, **kwargs)
        if "matrix" in kwargs:
            return text_page
        odd = self._odd

        class Odd:
            def extractRAWDICT(self):
                raw = text_page.extractRAWDICT()
                odd(raw)
                return raw

            def __getattr__(self, name):
                return getattr(text_page, name)

        return Odd()


def first_line(raw):
    return next(b for b in raw["blocks"] if b.get("lines"))["lines"][0]


ODD_READINGS = {
    "a character less": lambda raw: first_line(raw)["spans"][0]["chars"].pop(),
    "a line without spans": lambda raw: first_line(raw).pop("spans"),
    "a span without characters": lambda raw: first_line(raw)["spans"][0].pop("chars"),
    "a character without a box": lambda raw: first_line(raw)["spans"][0]["chars"][0].pop("bbox"),
}


@pytest.mark.parametrize("odd", ODD_READINGS.values(), ids=ODD_READINGS.keys())
def test_readings_that_do_not_pair_keep_the_turned_readings_boxes(td, odd):
    """Where the page's own reading and the one made through the turn do not pair up
    character by character, or the own one lacks what pairing reads, the characters keep the
    boxes of the reading made through the turn, turned back: a rounding off the raw text's."""
    doc = td.Document(pdfs.turned_pdf(draw_sales, (792, 612), 90))
    page = td.Page(doc, 0, 0, 0, 612, 792)
    page.own = StandIn(doc[0], odd=odd)
    with contextlib.redirect_stdout(io.StringIO()):
        page.parse()
    assert structure(td, page) == PAGES[0][-1]
    ours, theirs = held_boxes(page), raw_boxes(doc[0])
    assert [c for c, _ in ours] == [c for c, _ in theirs]
    assert [box for _, box in ours] == [pytest.approx(box, abs=1e-3) for _, box in theirs]
    assert ours != theirs


@pytest.mark.parametrize("rotation", [0, 90])
def test_a_page_without_a_derotation_matrix_parses(td, rotation):
    """The turn between the page's frames is read from its rotation matrix alone, and not at
    all on an upright page."""
    doc = td.Document(pdfs.turned_pdf(draw_sales, (792, 612), rotation))
    r = doc[0].rect
    page = td.Page(doc, 0, 0, 0, r.width, r.height)
    page.own = StandIn(doc[0], hidden=["derotation_matrix"] + ["rotation_matrix"] * (not rotation))
    with contextlib.redirect_stdout(io.StringIO()):
        page.parse()
    assert structure(td, page) == PAGES[0][-1]


MADE_AS_ITERATED = """
import contextlib, io, json, sys
import tessarik.document as td


class Char(dict):
    pass


class Made(list):
    # Characters made anew at every pass over them.
    def __iter__(self):
        return (Char(ch) for ch in list.__iter__(self))


class Reading:
    def __init__(self, text_page):
        self._text_page = text_page

    def extractRAWDICT(self):
        raw = self._text_page.extractRAWDICT()
        for block in raw["blocks"]:
            for line in block.get("lines", ()):
                for span in line["spans"]:
                    span["chars"] = Made(span["chars"])
        return raw

    def __getattr__(self, name):
        return getattr(self._text_page, name)


class Own:
    def __init__(self, page):
        self._page = page

    def __getattr__(self, name):
        return getattr(self._page, name)

    def get_textpage(self, *args, **kwargs):
        text_page = self._page.get_textpage(*args, **kwargs)
        return Reading(text_page) if "matrix" in kwargs else text_page


doc = td.Document(open(sys.argv[1], "rb").read())
page = td.Page(doc, 0, 0, 0, 612, 792)
page.own = Own(doc[0])
with contextlib.redirect_stdout(io.StringIO()):
    page.parse()
print(json.dumps([[type(e).__name__, e.text] for e in page.meta_list]))
"""


def test_characters_made_as_the_turned_reading_is_iterated(tmp_path):
    """A page object's reading through the turn may make its characters anew at every pass
    over them, each gone once the next is made: pairing them with the page's own reading
    holds each one while it reads them. The interpreter's debugging allocator overwrites what
    is freed, so that a character read after it is gone fails at once."""
    pdf = tmp_path / "turned.pdf"
    pdf.write_bytes(pdfs.turned_pdf(draw_sales, (792, 612), 90))
    result = subprocess.run([sys.executable, "-c", MADE_AS_ITERATED, str(pdf)],
                            capture_output=True, text=True, timeout=300,
                            env={**os.environ, "PYTHONMALLOC": "debug"})
    assert result.returncode == 0, result.stderr
    # The last line: importing the module may print a notice first.
    assert json.loads(result.stdout.splitlines()[-1]) == [[kind, text]
                                                          for kind, text, _ in PAGES[0][-1]]
