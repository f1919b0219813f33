"""The text raster of a PDF page (`Page.binary`) is painted when it is first read: it must hold
exactly what painting the base elements' text pieces during parse() gives, and behave as a
field that parse() set (one array at every read, replaced by assignment and by a new parse)."""
import gc

import numpy as np
import pymupdf
import pytest
from pdfs import layout_pdf, to_bytes
from ruled_table import merged_header_rules

W, H = 595, 842


def report_pdf():
    """Titles, a paragraph, a ruled table with a merged header, a borderless block."""
    doc = pymupdf.open()
    page = doc.new_page(width=W, height=H)
    page.insert_text((50, 60), "1 Introduction", fontname="hebo", fontsize=14)
    for i, y in enumerate([120, 133, 146]):
        page.insert_text((50, y), f"Body text of the first paragraph, line {i}.", fontsize=10)
    cols, rows = [50, 150, 250, 350], [200, 225, 250, 275]
    for x0, y0, x1, y1 in merged_header_rules(cols, rows):
        page.draw_line((x0, y0), (x1, y1))
    for text, x, y in [("Id", 60, 242), ("Group", 160, 217), ("A", 160, 242), ("B", 260, 242)]:
        page.insert_text((x, y), text, fontsize=10)
    for y, row in zip([320, 340, 360], [["Name", "Qty"], ["pen", "2"], ["ink", "10"]]):
        for x, text in zip([60, 200], row):
            page.insert_text((x, y), text, fontsize=10)
    page.insert_text((50, 500), "small print", fontsize=4)  # lower than 8: a line, not painted
    return to_bytes(doc)


def two_columns_pdf():
    doc = pymupdf.open()
    page = doc.new_page(width=W, height=H)
    for x in (50, 310):
        for i in range(30):
            page.insert_text((x, 80 + 12 * i), f"column text at {x}, line {i}", fontsize=9)
    return to_bytes(doc)


def edges_pdf():
    """Text reaching past every edge of the page."""
    doc = pymupdf.open()
    page = doc.new_page(width=300, height=200)
    page.insert_text((-20, 5), "past the top left corner", fontsize=12)
    page.insert_text((200, 198), "past the bottom right corner", fontsize=12)
    page.insert_text((40, 100), "in the middle", fontsize=12)
    return to_bytes(doc)


PDFS = {"report": report_pdf, "two columns": two_columns_pdf, "edges": edges_pdf,
        "layout": layout_pdf}


def painted_at_parse(td, doc, index):
    """The text raster as parse() painted it: the text pieces of the base elements that are not
    lines, each piece's integer rectangle with both ends included, cut to the page; the cells
    of a ruled table (relative to it) moved onto the table."""
    page = td.Page(doc, index, *doc[index].rect)
    base = page.get_base_metas()
    raster = np.zeros(page.grid.shape, np.int64)
    for e in base:
        if e.is_line:
            continue
        laid_into_cells = isinstance(e, td.Table) and e.binary is not None
        dx, dy = (int(e.x), int(e.y)) if laid_into_cells else (0, 0)
        for line in e.lines:
            for piece in line.boxs:
                x0, y0, x1, y1 = piece.rect
                raster[max(y0 + dy, 0):max(y1 + dy + 1, 0),
                       max(x0 + dx, 0):max(x1 + dx + 1, 0)] = 1
    return raster


def parsed(td, doc, index=0):
    page = td.Page(doc, index, *doc[index].rect)
    page.parse()
    return page


@pytest.mark.parametrize("name", PDFS)
def test_read_after_parse_equals_the_raster_painted_during_parse(td, name):
    doc = pymupdf.open("pdf", PDFS[name]())
    for index in range(len(doc)):
        page = parsed(td, doc, index)
        binary = page.binary
        assert binary.dtype == np.int64 and binary.shape == page.grid.shape
        assert binary.flags.writeable and binary.flags.c_contiguous
        assert binary.any()
        assert np.array_equal(binary, painted_at_parse(td, doc, index)), (name, index)


def test_every_read_gives_the_same_array(td):
    page = parsed(td, pymupdf.open("pdf", report_pdf()))
    first = page.binary
    first[0, 0] = 5
    assert page.binary is first and page.binary[0, 0] == 5


@pytest.mark.parametrize("value", [None, "array"])
def test_assignment_before_the_first_read_replaces_the_raster(td, value):
    page = parsed(td, pymupdf.open("pdf", report_pdf()))
    if value == "array":
        value = np.ones((3, 4), np.uint8)
    page.binary = value
    assert page.binary is value


@pytest.fixture
def collecting_at_every_allocation():
    """Runs the collector at nearly every allocation, so that Python code (its callbacks)
    runs inside the library's calls."""
    threshold = gc.get_threshold()
    gc.set_threshold(1)
    yield
    gc.set_threshold(*threshold)


def test_an_assignment_while_the_first_read_paints_wins(td, collecting_at_every_allocation):
    # A small page: its raster comes from numpy, whose allocations can run the collector.
    pdf = pymupdf.open()
    small = pdf.new_page(width=150, height=150)
    for i in range(8):
        small.insert_text((10, 15 + 15 * i), f"text line {i} here", fontsize=10)
    page = parsed(td, pdf)
    fired = []

    def assign(phase, info):
        if phase == "start" and not fired:
            fired.append(True)
            page.binary = None

    gc.collect()
    gc.callbacks.append(assign)
    try:
        primed = []  # one allocation since the collection: the read's first one collects
        read = page.binary
    finally:
        gc.callbacks.remove(assign)
    assert fired, "no collection ran while the raster was made"
    assert read is None and page.binary is None and primed == []


def test_a_new_parse_replaces_the_raster_read_before(td):
    doc = pymupdf.open("pdf", two_columns_pdf())
    page = parsed(td, doc)
    before = page.binary
    page.parse()
    assert page.binary is not before and np.array_equal(page.binary, before)


def test_the_raster_is_there_for_the_stages_after_it(td):
    # parse() sets the text raster before the column split: an override of a later stage reads
    # it, and a failure there leaves it on the page.
    doc = pymupdf.open("pdf", report_pdf())
    seen = []

    class Failing(td.Page):
        def deal_no_line(self, meta_list, binary):
            seen.append(self.binary.copy())
            raise RuntimeError("stop")

    page = Failing(doc, 0, 0, 0, W, H)
    with pytest.raises(RuntimeError, match="stop"):
        page.parse()
    expected = painted_at_parse(td, doc, 0)
    assert np.array_equal(seen[0], expected) and np.array_equal(page.binary, expected)


def test_pages_without_a_parse_or_on_the_ocr_road_keep_their_rasters(td):
    assert td.Page(None, 0).binary is None
    doc = pymupdf.open()
    doc.new_page(width=200, height=200)
    page = td.Page(doc, 0, 0, 0, 200, 200)
    page.parse()
    assert page.is_ocr and page.binary.shape == (600, 600) and not page.binary.any()


@pytest.mark.parametrize("shape", [(1, 2**61 + 2**17), (2**40, 2**40)])
def test_a_text_raster_too_large_to_address_is_a_value_error(td, shape):
    """Sizes whose byte count wraps round are refused, never taken for the wrapped size."""

    class Shaped:
        pass

    class Huge(td.Page):
        def get_base_metas(self):
            self.grid = Shaped()
            self.grid.shape = shape
            return []

        def _split_columns(self, meta_list):
            return []

    doc = pymupdf.open()
    doc.new_page(width=100, height=100)
    page = Huge(doc, 0, 0, 0, 100, 100)
    page.parse()
    with pytest.raises(ValueError, match="too large"):
        page.binary
