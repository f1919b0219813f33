"""The analysis of a PDF page by Page.parse: base elements, columns, borderless tables, the
paragraph re-split into paragraphs and titles, and ruling lines."""
import copy
import functools
import gc

import cv2
import numpy as np
import pymupdf
import pytest

import pdfs
from glyphs import held, text_layer
from ruled_table import merged_header_rules

W, H = 595, 842
COLS = [50, 150, 250, 350]   # vertical rules of the ruled table
ROWS = [200, 225, 250, 275]  # its horizontal rules
BLOCK_X = [60, 200, 340]     # columns of the borderless block
BLOCK_Y = [320, 340, 360]    # its baselines
PICTURE = (50, 420, 200, 520)


@pytest.fixture(scope="module")
def report():
    doc = pymupdf.open()
    page = doc.new_page(width=W, height=H)
    page.insert_text((50, 60), "1 Introduction", fontname="hebo", fontsize=14)
    page.insert_text((50, 90), "1.1 Scope", fontname="hebo", fontsize=12)
    for i, y in enumerate([120, 133, 146]):
        page.insert_text((50, y), f"Body text of the first paragraph, its line number {i}.",
                         fontsize=10)
    for x0, y0, x1, y1 in merged_header_rules(COLS, ROWS):
        page.draw_line((x0, y0), (x1, y1))
    for text, x, y in [("Id", 60, 242), ("Group", 160, 217), ("A", 160, 242), ("B", 260, 242),
                       ("7", 60, 267), ("x", 160, 267), ("y", 260, 267)]:
        page.insert_text((x, y), text, fontsize=10)
    rows = [["Name", "Qty", "Price"], ["pen", "2", "1.50"], ["ink", "10", "3.25"]]
    for y, row in zip(BLOCK_Y, rows):
        for x, text in zip(BLOCK_X, row):
            page.insert_text((x, y), text, fontsize=10)
    image = cv2.GaussianBlur(np.random.default_rng(0).integers(0, 255, (100, 150, 3), np.uint8),
                             (9, 9), 3)
    page.insert_image(PICTURE, stream=cv2.imencode(".png", image)[1].tobytes(),
                      keep_proportion=False)
    page.insert_text((50, 580), "中文段落的内容", fontname="china-s", fontsize=11)
    doc = pymupdf.open("pdf", doc.tobytes())
    yield doc
    doc.close()


@pytest.fixture
def parsed(td, report):
    page = td.Page(report, 0, 0, 0, W, H)
    assert page.parse() is None
    return page


def test_report_page_elements_in_order(td, parsed):
    # The page's characters are the elements' own, as they held them when the analysis ended.
    assert all(a is b for a, b in zip(parsed.chars, [c for e in parsed.meta_list for c in e.chars]))
    kinds = [type(e).__name__ for e in parsed.meta_list]
    assert kinds == ["Title", "Title", "Paragraph", "Table", "Table", "Graph", "Paragraph"]
    title, sub, body, ruled, borderless, picture, cjk = parsed.meta_list
    assert (title.text, title.level) == ("1 Introduction", 1)
    assert (sub.text, sub.level) == ("1.1 Scope", 2)
    assert body.text.startswith("Body text") and len(body.lines) == 3
    assert cjk.text == "中文段落的内容"
    assert picture.img_id == parsed.own.get_images()[0][0]
    assert (picture.x, picture.y, picture.r, picture.b) == PICTURE
    assert parsed.text.split("\n")[:2] == ["1 Introduction", "1.1 Scope"]


def test_ruled_table_with_merged_header(parsed):
    ruled = parsed.meta_list[3]
    assert (ruled.x, ruled.y, ruled.r, ruled.b) == (COLS[0], ROWS[0], COLS[-1], ROWS[-1])
    assert (ruled.rows, ruled.cols) == (3, 3)
    assert [[(c.text, c.row_span, c.col_span) for c in row.boxs] for row in ruled.lines] == [
        [("Id", 2, 1), ("Group", 1, 2), ("", 0, 0)],
        [("", 0, 0), ("A", 1, 1), ("B", 1, 1)],
        [("7", 1, 1), ("x", 1, 1), ("y", 1, 1)]]


def test_borderless_block_becomes_a_table(parsed):
    table = parsed.meta_list[4]
    assert (table.rows, table.cols) == (3, 3)
    assert [[c.text for c in row.boxs] for row in table.lines] == [
        ["Name", "Qty", "Price"], ["pen", "2", "1.50"], ["ink", "10", "3.25"]]
    # The separators between its columns went into the page's ruling raster.
    assert parsed.grid[BLOCK_Y[0] - 5:BLOCK_Y[-1], 150:200].any(axis=0).any()


def test_paragraph_after_a_borderless_table_stays_a_paragraph(td):
    # The column's walk ends with no block running: the paragraph is text, not a table of one
    # column made with the bounds the block above left behind.
    doc = pymupdf.open()
    page = doc.new_page(width=W, height=H)
    rows = [["Name", "Qty", "Price"], ["pen", "2", "1.50"], ["ink", "10", "3.25"]]
    for y, row in zip(BLOCK_Y, rows):
        for x, text in zip(BLOCK_X, row):
            page.insert_text((x, y), text, fontsize=10)
    body = ["A closing paragraph of plain words below the table,",
            "set in three lines that reach across the column",
            "and end short."]
    for i, line in enumerate(body):
        page.insert_text((60, 400 + 13 * i), line, fontsize=10)
    parsed = td.Page(pymupdf.open("pdf", doc.tobytes()), 0, 0, 0, W, H)
    parsed.parse()
    table, *text = parsed.meta_list
    assert type(table).__name__ == "Table"
    assert {type(e).__name__ for e in text} == {"Paragraph"}
    assert "".join(e.text for e in text) == "".join(body)


def test_text_raster(parsed):
    binary, grid = parsed.binary, parsed.grid
    assert binary.dtype == np.int64 and binary.shape == grid.shape == (H, W)
    assert set(np.unique(binary)) == {0, 1}
    title = parsed.meta_list[0]
    x0, y0, x1, y1 = title.lines[0].boxs[0].rect
    assert binary[y0:y1 + 1, x0:x1 + 1].all()
    # Cells of the ruled table are painted where the table stands, not at the page's corner.
    assert not binary[:40, :45].any()
    assert binary[ROWS[0] + 3:ROWS[2] - 3, COLS[0] + 3:COLS[1] - 3].all()  # the "Id" cell
    # The picture holds no text; lines hold none either.
    assert not binary[PICTURE[1] + 1:PICTURE[3] - 1, PICTURE[0] + 1:PICTURE[2] - 1].any()


def test_ruling_raster_keeps_the_table_frame(parsed):
    grid = parsed.grid
    assert grid[ROWS[0]:ROWS[0] + 3, COLS[0]:COLS[-1] + 1].all()
    assert grid[ROWS[0]:ROWS[-1] + 1, COLS[0]:COLS[0] + 3].all()


def test_page_without_text_layer_takes_the_ocr_road(td):
    doc = pymupdf.open()
    doc.new_page(width=200, height=200)
    page = td.Page(doc, 0, 0, 0, 200, 200)
    assert page.parse() is page
    assert page.is_ocr is True and page.meta_list == [] and page.scale == 3.0
    # The page takes the masks of its blank render, one strip wide.
    assert page.grid.shape == page.binary.shape == (600, 600)
    assert not page.grid.any() and not page.binary.any()


@pytest.fixture
def two_columns(td):
    doc = pymupdf.open()
    page = doc.new_page(width=W, height=H)
    for x, name in [(40, "Left"), (320, "Right")]:
        for i in range(20):
            page.insert_text((x, 60 + i * 14), f"{name} column line {i:02d} of words", fontsize=10)
    page.draw_line((40, 400), (250, 400))
    yield td.Page(doc, 0, 0, 0, W, H)
    doc.close()


def test_two_columns_are_split_and_kept_in_column_order(td, two_columns):
    page = two_columns
    base = page.get_base_metas()
    ruling = page.grid.copy()
    columns = page._split_columns(base)
    assert len(columns) == 2
    (left, left_raster), (right, right_raster) = columns
    assert right_raster is page.grid and left_raster is not page.grid
    cut = max(e.r for e in left if not isinstance(e, td.Graph))
    assert all(e.center[0] <= cut for e in left) and all(e.x >= 300 for e in right)
    # The rule crosses the cut: each side keeps its part, and together they make the raster.
    assert np.array_equal(left_raster + page.grid, ruling)
    assert left_raster[400, 40:200].all() and not left_raster[:, 300:].any()
    assert page.grid[400, 250] == 1 and not page.grid[:, :200].any()

    page.parse()
    xs = [e.x for e in page.meta_list]
    assert xs == sorted(xs, key=lambda x: x >= 300)
    assert page.grid[400, 40:251].all()  # the left column's rule is back


def test_line_like_table_with_text_of_its_own_becomes_a_paragraph(td):
    doc = pymupdf.open()
    page = doc.new_page(width=W, height=H)
    page.draw_rect((50, 300, 250, 307), color=None, fill=(0.9, 0.9, 0.9))  # a thin bar
    page.insert_text((60, 305), "tiny note", fontsize=4)
    page.insert_text((60, 400), "Underlined words", fontsize=10)
    page.draw_line((60, 401), (140, 401))
    doc = pymupdf.open("pdf", doc.tobytes())
    p = td.Page(doc, 0, 0, 0, W, H)
    p.parse()
    kinds = [(type(e).__name__, e.text) for e in p.meta_list]
    assert kinds == [("Paragraph", "tiny note"), ("Paragraph", "Underlined words"), ("Line", "")]
    assert p.text.count("Underlined") == 1
    line = p.meta_list[2]
    assert (line.x, line.y, line.r, line.b) == (60, 401, 140, 401) and line.lines == []


# The driver on elements made by hand: a page whose base elements are given.

def text_line(td, text, x0, y0, x1, y1, font="Helvetica"):
    step = (x1 - x0) / max(len(text), 1)
    chars = [td.Char(c, x0 + i * step, y0, x0 + (i + 1) * step, y1) for i, c in enumerate(text)]
    for c in chars:
        c.font = font
    return td.TextLine([td.Box(chars, x0, y0, x1, y1)], x0, y0, x1, y1)


@pytest.fixture
def given(td):
    """A page whose get_base_metas gives the elements `make(page)` builds."""

    def page_of(make):
        class Given(td.Page):
            def get_base_metas(self):
                self.grid = np.zeros((H, W), dtype=np.int64)
                return make(self)

        return Given(None, 0, 0, 0, W, H)

    return page_of


def paragraph(td, page, rights, texts=None, x=50.0, y=100.0, r=500.0):
    texts = texts or ["words"] * len(rights)
    lines = [text_line(td, t, x, y + 12 * i, right, y + 12 * i + 10)
             for i, (t, right) in enumerate(zip(texts, rights))]
    return td.Paragraph(page, lines, x, y, r, y + 12 * len(rights))


# Lines 12 points apart and 10 high from y = 100, in a paragraph (50, 100, 500, 136): pieces
# of a paragraph that falls apart take their own lines' bounding box, one left whole keeps the
# paragraph's rectangle.
@pytest.mark.parametrize("rights, texts, pieces", [
    # a short line closes a piece
    ([500, 400, 499], None, [(2, (50, 100, 500, 122)), (1, (50, 124, 499, 134))]),
    # exactly r - 20 does not
    ([500, 480, 500], None, [(3, (50, 100, 500, 136))]),
    # full stop and a blank
    ([500, 500, 500], ["first。 ", "second", "third"],
     [(1, (50, 100, 500, 110)), (2, (50, 112, 500, 134))]),
    # the full stop alone does not
    ([500, 500, 500], ["first。", "second", "third"], [(3, (50, 100, 500, 136))]),
])
def test_paragraph_resplit(td, given, rights, texts, pieces):
    made = []

    def make(page):
        made.append(paragraph(td, page, rights, texts))
        return list(made)

    page = given(make)
    page.parse()
    assert [(len(e.lines), (e.x, e.y, e.r, e.b)) for e in page.meta_list] == pieces
    assert all(type(e) is td.Paragraph and e is not made[0] for e in page.meta_list)


def test_pieces_of_one_block_stand_where_their_lines_are(td):
    """Three short lines the PDF library puts in one block come out as three paragraphs, each
    where its own line is, in the record too; a block that stays one paragraph keeps its box."""
    pdf = pymupdf.open()
    page = pdf.new_page(width=W, height=H)
    page.insert_text((54, 27), "Forest Laboratories, Inc.\nDisclosure Report\n"
                     "January 1, 2012 - December 31, 2012", fontsize=6)
    page.insert_text((54, 100), "One line of a block that stays whole", fontsize=10)
    doc = pymupdf.open("pdf", pdf.tobytes())
    blocks = [b["bbox"] for b in doc[0].get_text("rawdict")["blocks"]]
    p = td.Page(doc, 0, 0, 0, W, H)
    p.parse()
    *pieces, whole = p.meta_list
    assert [e.text for e in pieces] == ["Forest Laboratories, Inc.", "Disclosure Report",
                                        "January 1, 2012 - December 31, 2012"]
    for e in pieces:
        [line] = e.lines
        assert (e.x, e.y, e.r, e.b) == (line.x, line.y, line.r, line.b)
    assert (whole.x, whole.y, whole.r, whole.b) == tuple(blocks[1])
    records = [(m["y"], m["r"], m["b"]) for m in p.json()["meta_list"]]
    assert records[:3] == [(20, 120, 29), (28, 102, 38), (37, 156, 46)]


@pytest.mark.parametrize("strs, closes", [
    (["a", "。 "], True),           # one character holding both
    (["a", "。", " ", ""], True),    # an empty character after them
    (["。", " b"], False),
    ([" "], False),
    ([], False),
])
def test_full_stop_test_reads_the_line_text_as_joined(td, given, strs, closes):
    def make(page):
        chars = [td.Char(s, 50 + 10 * i, 100, 60 + 10 * i, 112) for i, s in enumerate(strs)]
        lines = [td.TextLine([td.Box(chars, 50, 100, 500, 112)], 50, 100, 500, 112),
                 text_line(td, "next", 50, 112, 500, 124)]
        return [td.Paragraph(page, lines, 50, 100, 500, 124)]

    page = given(make)
    page.parse()
    assert [len(e.lines) for e in page.meta_list] == ([1, 1] if closes else [2])


def test_numbered_bold_piece_becomes_a_title(td, given):
    def make(page):
        line = text_line(td, "2.3 Results", 50, 100, 200, 112, font="Helvetica-Bold")
        return [td.Paragraph(page, [line], 50, 100, 200, 112)]

    page = given(make)
    page.parse()
    [title] = page.meta_list
    assert type(title) is td.Title and title.level == 2


def test_line_like_tables_become_lines(td, given):
    kept = []

    def make(page):
        thin = td.Table(page, [], 100, 600, 300, 605)
        square = td.Table(page, [], 100, 700, 108, 708)
        empty = td.Paragraph(page, [], 50, 50, 60, 60)
        kept.append(square)
        return [empty, thin, square]

    page = given(make)
    page.parse()
    line, square = page.meta_list
    assert type(line) is td.Line and (line.x, line.y, line.r, line.b) == (100, 600, 300, 605)
    assert line.page is page and line.lines == []
    assert square is kept[0]


def test_line_like_table_keeps_only_boxes_that_hold_characters(td, given):
    # A table's boxes on the PDF road include the empty cells of tables it absorbed.
    def make(page):
        empty_cells = td.Table(page, [], 100, 600, 300, 605)
        empty_cells.boxs = [td.Box([], 100, 600, 150, 605), td.Box([], 150, 600, 300, 605)]
        worded = td.Table(page, [], 100, 650, 300, 655)
        kept = text_line(td, "kept", 150, 650, 300, 655).boxs[0]
        worded.boxs = [td.Box([], 100, 650, 150, 655), kept]
        return [empty_cells, worded]

    page = given(make)
    page.parse()
    line, paragraph = page.meta_list
    assert type(line) is td.Line and line.lines == []
    assert type(paragraph) is td.Paragraph and paragraph.text == "kept"
    assert len(paragraph.lines[0].boxs) == 1


def pieces_paragraph(td, page, runs, y0, y1):
    """A paragraph of one line whose pieces stand in the given column runs."""
    pieces = []
    for x0, x1 in runs:
        chars = [td.Char("w", x0, y0, x1, y1)]
        pieces.append(td.Box(chars, x0, y0, x1, y1))
    line = td.TextLine(pieces, runs[0][0], y0, runs[-1][1], y1)
    return td.Paragraph(page, [line], runs[0][0], y0, runs[-1][1], y1)


def test_deal_no_line_on_an_empty_column(td):
    page = td.Page(None, 0)
    page.grid = np.zeros((100, 100), dtype=np.int64)
    raster = np.zeros((100, 100), dtype=np.int64)
    column = []
    assert page.deal_no_line(column, raster) is column
    assert column == [] and not raster.any()


def test_deal_no_line_on_a_column_of_lines(td):
    page = td.Page(None, 0)
    page.grid = np.zeros((100, 100), dtype=np.int64)
    raster = np.zeros((100, 100), dtype=np.int64)
    lines = [td.Paragraph(page, [], 10, 50, 90, 52), td.Paragraph(page, [], 10, 20, 90, 23)]
    column = list(lines)
    assert page.deal_no_line(column, raster) is column
    assert column == lines[::-1] and not raster.any()


def positions(elements, result):
    """Where each element of `result` stood in `elements`, by identity."""
    return [next(i for i, e in enumerate(elements) if e is r) for r in result]


def test_deal_no_line_sorts_top_down_keeping_ties_with_nan_edges_after_numbers(td):
    page = td.Page(None, 0)
    page.grid = np.zeros((100, 100), dtype=np.int64)
    raster = np.zeros((100, 100), dtype=np.int64)
    nan = float("nan")
    edges = [(0, 50, 90, 52), (0, nan, 90, 4), (10, 20, 90, 22), (nan, 20, 90, 22),
             (0, 20, 90, 22), (0, 50, 90, 52), (0, 5, 90, 7)]
    elements = [td.Paragraph(page, [], *e) for e in edges]
    result = page.deal_no_line(list(elements), raster)
    assert positions(elements, result) == [6, 4, 2, 3, 0, 5, 1]


class OtherElement:
    """A line-like element of a class of the caller's own, ordered by its own __lt__."""

    def __init__(self, x, y):
        self.x, self.y, self.r, self.b = x, y, x + 50, y + 2
        self.rect, self.center = (x, y, x + 50, y + 2), (x + 25, y + 1)
        self.is_line, self.lines = True, []

    def __lt__(self, other):
        return (self.y, self.x) < (other.y, other.x)


def test_deal_no_line_leaves_a_column_with_other_classes_to_the_list_sort(td):
    page = td.Page(None, 0)
    page.grid = np.zeros((100, 100), dtype=np.int64)
    raster = np.zeros((100, 100), dtype=np.int64)
    elements = [td.Paragraph(page, [], 0, 50, 90, 52), OtherElement(0, 30),
                td.Paragraph(page, [], 0, 10, 90, 12), td.Paragraph(page, [], 0, 30, 90, 32),
                OtherElement(0, 10)]
    result = page.deal_no_line(list(elements), raster)
    assert positions(elements, result) == [2, 4, 1, 3, 0]


def test_deal_no_line_block_past_the_left_edge_never_wraps(td):
    page = td.Page(None, 0)
    page.grid = np.zeros((200, 200), dtype=np.int64)
    raster = np.zeros((200, 200), dtype=np.int64)
    runs = [(-5, 20), (60, 80), (120, 140)]
    column = [pieces_paragraph(td, page, runs, y, y + 10) for y in (20, 40, 60)]
    result = page.deal_no_line(column, raster)
    [table] = result
    assert type(table) is td.Table and (table.rows, table.cols) == (3, 3)
    assert table.x >= 0 and not raster[:, 150:].any()
    assert raster[20:70, 40].all() and raster[20:70, 100].all()  # the two separators


def test_split_columns_cuts_at_the_gutter(td):
    page = td.Page(None, 0)
    page.grid = np.ones((800, 500), dtype=np.int64)
    left = [td.Paragraph(page, [], 100, y, 200, y + 99) for y in (0, 100, 200, 300)]
    right = [td.Paragraph(page, [], 301, y, 400, y + 99) for y in (0, 100, 200, 300)]
    on_cut = td.Paragraph(page, [], 240, 500, 260, 510)     # centre 250.0: left
    past_cut = td.Paragraph(page, [], 240.5, 520, 260.5, 530)  # centre 250.5: right
    picture = td.Graph(page, [], 240, 600, 300, 640)          # no part in the profile
    metas = left + right + [on_cut, past_cut, picture]
    grid = page.grid
    (l_elements, l_raster), (r_elements, r_raster) = page._split_columns(metas)
    assert l_elements == left + [on_cut]
    assert r_elements == right + [past_cut, picture]
    assert r_raster is grid and not grid[:, :251].any() and grid[:, 251:].all()
    assert l_raster[:, :251].all() and not l_raster[:, 251:].any()


@pytest.mark.parametrize("make_grid", [
    lambda rows, cols: np.zeros((rows, cols), dtype=np.int64),
    lambda rows, cols: np.zeros((rows * 2, cols * 3), dtype=np.int64)[::2, ::3],  # a view
    lambda rows, cols: np.zeros((rows, cols), dtype=np.float64),
    lambda rows, cols: np.zeros((rows, cols), dtype=np.int32),
])
def test_split_columns_moves_the_ruling_raster_into_the_columns(td, make_grid):
    page = td.Page(None, 0)
    page.grid = grid = make_grid(300, 500)
    rng = np.random.default_rng(3)
    grid[rng.integers(0, 300, 400), rng.integers(0, 500, 400)] = rng.integers(1, 5, 400)
    ruling = np.array(grid, dtype=np.int64)
    metas = [td.Paragraph(page, [], x, y, x + 99, y + 99) for x in (20, 301) for y in (0, 100)]
    (_, left), (_, right) = page._split_columns(metas)
    cut = (119 + 301) // 2
    assert right is grid and left.dtype == np.int64 and left.shape == grid.shape
    assert np.array_equal(left[:, :cut + 1], ruling[:, :cut + 1]) and not left[:, cut + 1:].any()
    assert not grid[:, :cut + 1].any() and np.array_equal(grid[:, cut + 1:], ruling[:, cut + 1:])


@pytest.mark.parametrize("column", [
    np.full((H, W), 2, dtype=np.int64),
    np.full((H, W), 2, dtype=np.int32),  # another kind: cast by the array library
    np.full((1, W), 2, dtype=np.int64),  # another shape: broadcast by the array library
])
def test_parse_adds_the_column_rasters_back_into_the_ruling_raster(td, column):
    class Split(td.Page):
        def get_base_metas(self):
            self.grid = np.ones((H, W), dtype=np.int64)
            return []

        def _split_columns(self, meta_list):
            return [[[], column], [meta_list, self.grid]]

    page = Split(None, 0, 0, 0, W, H)
    page.parse()
    assert page.grid.dtype == np.int64 and (page.grid == 3).all()


def test_split_columns_without_a_cut(td):
    page = td.Page(None, 0)
    page.grid = np.zeros((100, 100), dtype=np.int64)
    metas = [td.Graph(page, [], 0, 0, 10, 10)]
    [[elements, raster]] = page._split_columns(metas)
    assert elements is metas and raster is page.grid


@pytest.mark.parametrize("call", [
    lambda p, r: p.deal_no_line(None, r),
    lambda p, r: p.deal_no_line((), r),
    lambda p, r: p._split_columns(None),
])
def test_column_operations_want_a_list(td, call):
    page = td.Page(None, 0)
    page.grid = np.zeros((10, 10), dtype=np.int64)
    with pytest.raises(TypeError):
        call(page, np.zeros((10, 10), dtype=np.int64))


def test_column_operations_need_the_ruling_raster(td):
    page = td.Page(None, 0)
    with pytest.raises(AttributeError):
        page._split_columns([])
    with pytest.raises(AttributeError):
        page.deal_no_line([], None)


def draw_scattered(page, seed):
    """Drawings and text anywhere on a 300 x 400 page and past its edges."""
    rng = np.random.default_rng(seed)
    for _ in range(40):
        x0, y0 = rng.uniform(-100, 450, 2)
        w, h = rng.choice([0, 0.5, 3, 15, 40, 200]), rng.choice([0, 0.5, 3, 15, 40, 200])
        if rng.random() < 0.5:
            page.draw_rect((x0, y0, x0 + w, y0 + h), color=None,
                           fill=tuple(rng.choice([0.0, 0.5, 1.0], 3)))
        else:
            page.draw_line((x0, y0), (x0 + w, y0 + h))
    for _ in range(15):
        x, y = rng.uniform(-80, 380, 2)
        page.insert_text((x, y), "1.2 词 text " * int(rng.integers(1, 4)), fontname="china-s",
                         fontsize=float(rng.choice([3, 8, 12])))


def scattered_page(td, seed, rotation, displayed=False):
    """The page of `draw_scattered(seed)` turned by `rotation` through its /Rotate, so that it
    is shown sideways; or (`displayed`) drawn turned on a page the /Rotate turns back, so that
    it is displayed upright; parsed."""
    draw = functools.partial(draw_scattered, seed=seed)
    if displayed:
        pdf = pdfs.turned_pdf(draw, (300, 400), rotation)
    else:
        doc = pdfs.upright_pdf(draw, (300, 400))
        doc[0].set_rotation(rotation)
        pdf = doc.tobytes()
    p = td.Page(pymupdf.open("pdf", pdf), 0, 0, 0, 300, 400)
    p.parse()
    return p


@pytest.mark.parametrize("seed", range(6))
@pytest.mark.parametrize("rotation", [0, 90, 180, 270])
def test_scattered_drawings_and_text_past_the_edges(td, seed, rotation):
    """Drawings and text anywhere, past every edge, parse into elements of the known kinds,
    over rasters of the page as displayed; the elements hold every character of the page's
    raw text once, with its box in the raw text's unrotated frame."""
    page = scattered_page(td, seed, rotation, displayed=True)
    kinds = (td.Paragraph, td.Title, td.Table, td.Graph)
    assert page.meta_list and all(isinstance(e, kinds) for e in page.meta_list)
    assert page.text.strip()
    assert page.grid.shape == page.binary.shape == (400, 300)
    assert held(page) == text_layer(page.own)


@pytest.mark.parametrize("seed", range(6))
def test_scattered_page_shown_sideways_reads_as_unturned(td, seed):
    """Its text upright in the unrotated frame, a page shown sideways is read in that frame,
    as its text runs: turning it changes nothing of its analysis."""
    upright = scattered_page(td, seed, 0)
    records = [e.json() for e in upright.meta_list]
    for rotation in (90, 180, 270):
        turned = scattered_page(td, seed, rotation)
        assert turned.grid.shape == turned.binary.shape == (400, 300)
        assert [e.json() for e in turned.meta_list] == records
        assert np.array_equal(turned.grid, upright.grid)
        assert np.array_equal(turned.binary, upright.binary)


@pytest.mark.parametrize("fails", [False, True])
@pytest.mark.parametrize("enabled", [True, False])
def test_parse_pauses_the_collector_and_leaves_it_as_it_was(td, given, enabled, fails):
    seen = []

    def make(page):
        seen.append(gc.isenabled())
        if fails:
            raise RuntimeError("broken page")
        return [paragraph(td, page, [500])]

    was = gc.isenabled()
    (gc.enable if enabled else gc.disable)()
    try:
        page = given(make)
        if fails:
            with pytest.raises(RuntimeError, match="broken page"):
                page.parse()
        else:
            page.parse()
        assert gc.isenabled() is enabled
    finally:
        (gc.enable if was else gc.disable)()
    assert seen == [False]


def test_a_dropped_page_is_freed_by_the_youngest_generation(td, report):
    """No collection runs as parse ends while the caller still holds the page (it would find
    all the page's new objects alive and move them to an older generation): dropped, the page
    is freed by the next collection of the youngest one."""
    was = gc.isenabled()
    gc.enable()
    try:
        gc.collect()
        page = td.Page(report, 0, 0, 0, W, H)
        page.parse()
        elements, chars = len(page.meta_list), len(page.chars)
        del page
        freed = gc.collect(0)
    finally:
        (gc.enable if was else gc.disable)()
    assert elements == 7 and freed > chars > 100


def test_ocr_road_runs_with_the_collector_as_the_caller_left_it(td):
    class Scanned(td.Page):
        def parse_ocr(self):
            self.collector_running = gc.isenabled()

    doc = pymupdf.open()
    doc.new_page(width=200, height=200)
    page = Scanned(doc, 0, 0, 0, 200, 200)
    assert gc.isenabled()
    assert page.parse() is page
    assert page.collector_running and gc.isenabled()


@pytest.mark.parametrize("rotation", [0, 90])
def test_parse_reads_the_raw_text_the_library_gives(td, report, rotation):
    """Inside parse every base element reads the same raw text as a direct reading of the page
    gives (parse's own reading of the page and its rectangles takes faster roads)."""
    doc = pymupdf.open("pdf", report.tobytes())
    lib_page = doc[0]
    # Text reaching out of the picture: a paragraph of its own, which the picture, given no
    # block, leaves to it (each character is held by one element).
    lib_page.insert_text((150, 470), "text across the picture edge", fontsize=10)
    lib_page.add_freetext_annot((300, 700, 500, 730), "annotated words", fontsize=10)
    lib_page.set_rotation(rotation)
    doc = pymupdf.open("pdf", doc.tobytes())
    seen = {}

    class Recorded(td.Page):
        def get_base_metas(self):
            base = super().get_base_metas()
            # As read then: a turned page's elements and their raw text are turned back later.
            seen["inside"] = [(type(e).__name__, copy.deepcopy(e._blocks), e.text) for e in base]
            return base

    Recorded(doc, 0, 0, 0, W, H).parse()
    direct = td.Page(doc, 0, 0, 0, W, H).get_base_metas()
    assert seen["inside"] == [(type(e).__name__, e._blocks, e.text) for e in direct]
    picture = next(e for e in direct if isinstance(e, td.Graph))
    assert picture._blocks == [] and picture.text == ""
    assert sum("text across the picture edge" in e.text for e in direct) == 1
    assert any("annotated words" in e.text for e in direct)
