import types

import numpy as np
import pandas as pd
import pytest


def text_cell(td, text, x=0, y=0):
    chars = [td.Char(c, x + i, y, x + i + 1, y + 1) for i, c in enumerate(text)]
    return td.Box(chars, x, y, x + len(text), y + 1)


def row(td, *cells):
    return td.TextLine(list(cells), 0, 0, 100, 10)


def test_new_table_is_empty(td):
    t = td.Table(None, [], 10, 20, 110, 70)
    assert (t.rows, t.cols, t.page_number) == (0, 0, 0)
    assert t.grid is None and t.binary is None
    assert t.boxs == [] and t.lines == [] and t.chars == []
    assert t.cells == []
    assert isinstance(t.matrix, pd.DataFrame) and t.matrix.empty
    assert (t.x, t.y, t.r, t.b) == (10, 20, 110, 70)
    assert isinstance(t, td.BaseElement) and t.type == "table"


def test_rows_cols_cells_and_matrix(td):
    covered = td.Box([], 0, 10, 1, 11)
    covered.row_span = covered.col_span = 0
    t = td.Table(None, [row(td, text_cell(td, "ab"), text_cell(td, "c"), text_cell(td, "d")),
                        row(td, covered, text_cell(td, "e"), text_cell(td, "f"))],
                 0, 0, 100, 20)
    assert (t.rows, t.cols) == (2, 3)
    assert len(t.cells) == 6 and t.cells[3] is covered
    assert t.matrix.values.tolist() == [["ab", "c", "d"], ["", "e", "f"]]
    assert list(t.matrix.index) == [0, 1] and list(t.matrix.columns) == [0, 1, 2]


def test_first_row_without_cells_field(td):
    with pytest.raises(AttributeError):
        td.Table(None, [td.Box([], 0, 0, 1, 1)], 0, 0, 10, 10)
    with pytest.raises(TypeError):
        td.Table(None, (), 0, 0, 10, 10)


def test_line(td):
    line = td.Line(None, "anything", 0, 0, 500, 2)
    assert (line.rows, line.cols, line.lines, line.cells) == (0, 0, [], [])
    assert line.is_line and not line and isinstance(line, td.Table)
    assert line.type == "line"


def test_add_edges_lands_in_the_raster(td):
    raster = np.zeros((30, 40), dtype=np.int64)
    t = td.Table(None, [], 5, 5, 25, 15)
    t.grid = raster[5:15, 5:25]
    t.add_edges()
    expected = np.ones((10, 20), dtype=np.int64)
    expected[3:7, 3:17] = 0
    assert (raster[5:15, 5:25] == expected).all()
    assert raster.sum() == expected.sum()


@pytest.mark.parametrize("shape", [(5, 20), (20, 6), (1, 1), (0, 4)])
def test_add_edges_on_narrow_windows_fills_them(td, shape):
    t = td.Table(None, [], 0, 0, 10, 10)
    t.grid = np.zeros(shape, dtype=np.uint8)
    t.add_edges()
    assert (t.grid == 1).all()


def test_edges_without_grid_do_nothing(td):
    t = td.Table(None, [], 1, 2, 3, 4)
    t.add_edges()
    t.clip_edges()
    assert t.grid is None and (t.x, t.y, t.r, t.b) == (1, 2, 3, 4)


def test_clip_edges_crops_to_the_rules(td):
    raster = np.zeros((300, 300), dtype=np.int64)
    t = td.Table(None, [], 100, 200, 130, 220)
    t.grid = raster[200:220, 100:130]
    t.grid[4, 10] = t.grid[15, 20] = t.grid[9, 5] = t.grid[9, 24] = t.grid[9, 12] = 1
    t.clip_edges()
    assert (t.x, t.y, t.r, t.b) == (105, 204, 124, 215)
    assert t.grid.shape == (12, 20) and np.shares_memory(t.grid, raster)
    t.grid[0, 0] = 5
    assert raster[204, 105] == 5
    t.grid[0, 0] = 1
    outside = raster.copy()
    outside[204:216, 105:125] = 0
    assert outside.sum() == 0
    assert raster[204:216, 105:125].sum() == 12 * 20 - 6 * 14 + 1  # border, plus (209, 112)

    before = raster.copy()
    t.clip_edges()  # a second run changes nothing
    assert (t.x, t.y, t.r, t.b) == (105, 204, 124, 215) and (raster == before).all()


def test_clip_edges_of_an_empty_window_draws_the_border(td):
    t = td.Table(None, [], 0, 0, 20, 10)
    t.grid = np.zeros((10, 20), dtype=np.int64)
    t.clip_edges()
    assert (t.x, t.y, t.r, t.b) == (0, 0, 20, 10) and t.grid.sum() == 200 - 4 * 14


def test_add_then_clip_names_the_last_row_and_column(td):
    t = td.Table(None, [], 10.0, 20.0, 70.0, 60.0)
    t.grid = np.zeros((40, 60), dtype=np.int64)
    t.add_edges()
    t.clip_edges()
    assert (t.x, t.y, t.r, t.b) == (10, 20, 69, 59) and t.grid.shape == (40, 60)


def test_clip_to_eight_columns_is_a_line(td):
    t = td.Table(None, [], 0, 0, 50, 50)
    t.grid = np.zeros((50, 50), dtype=np.int64)
    t.grid[10:40, 20:28] = 1
    t.clip_edges()
    assert t.width == 7 and t.is_line


# Separators: a bordered 60 x 90 window with rules at columns 30 and 60 (three cells), and
# text bands per cell in cell columns 8 to 20.
GAPS_12_30 = [(6, 9), (15, 25), (35, 45)]
SHORT = [(6, 9), (15, 45)]


def separator_table(td, bands_per_cell, page):
    raster = np.zeros((80, 100), dtype=np.int64)
    t = td.Table(page, [], 5, 10, 95, 70)
    t.grid = raster[10:70, 5:95]
    t.add_edges()
    t.grid[:, 30] = t.grid[:, 60] = 1
    t.binary = np.zeros((60, 90), dtype=np.uint8)
    for k, bands in enumerate(bands_per_cell):
        for first, last in bands:
            t.binary[first:last + 1, 30 * k + 8:30 * k + 21] = 1
    return t, raster


def striped_rows(raster):
    window = raster[10:70, 5:92]
    return [y for y in range(3, 57) if (window[y] == 1).all()]


@pytest.mark.parametrize("bands, page, expected", [
    ([GAPS_12_30, [(6, 9), (17, 25), (37, 45)], [(6, 9), (15, 25), (33, 45)]], None,
     [12, 13, 30, 31]),
    ([GAPS_12_30, SHORT, SHORT], None, []),
    ([GAPS_12_30, SHORT, SHORT], types.SimpleNamespace(is_ocr=False), []),
    ([GAPS_12_30, SHORT, SHORT], types.SimpleNamespace(is_ocr=True), [12, 13, 30, 31]),
    ([[(6, 9), (15, 25), (35, 45), (51, 54)], [(6, 9), (16, 25), (34, 45)],
      [(6, 9), (16, 25), (34, 45)]], None, [14, 15, 32, 33]),
], ids=["agree", "no-page-is-not-ocr", "pdf-page", "ocr-page", "fallback"])
def test_deal_sub_binary_row_vote(td, bands, page, expected):
    t, raster = separator_table(td, bands, page)
    t.deal_sub_binary()
    assert striped_rows(raster) == expected


@pytest.mark.parametrize("is_ocr, expected", [(False, []), (True, [12, 13, 30, 31])])
def test_deal_sub_binary_reads_the_page_flag(td, is_ocr, expected):
    page = td.Page(None, 0, 0, 0, 595, 842)
    page.is_ocr = is_ocr
    t, raster = separator_table(td, [GAPS_12_30, SHORT, SHORT], page)
    t.deal_sub_binary()
    assert striped_rows(raster) == expected


def test_deal_sub_binary_vertical_stripe_in_the_raster(td):
    raster = np.zeros((70, 70), dtype=np.int64)
    t = td.Table(None, [], 5, 5, 65, 65)
    t.grid = raster[5:65, 5:65]
    t.add_edges()
    t.grid[30] = 1
    t.grid[:, 30] = 1
    t.binary = np.zeros((60, 60), dtype=np.int64)
    t.binary[8:20, 6:12] = t.binary[8:20, 21:27] = 1
    before = raster.copy()
    t.deal_sub_binary()
    changed = np.argwhere(raster != before)
    assert {(int(y), int(x)) for y, x in changed} == {
        (y + 5, x + 5) for y in range(30) for x in (16, 17) if before[y + 5, x + 5] == 0}


def test_deal_sub_binary_without_cells_reads_nothing(td):
    class Page:
        @property
        def is_ocr(self):
            raise AssertionError("page read")

    t = td.Table(Page(), [], 0, 0, 60, 40)
    t.grid = np.zeros((40, 60), dtype=np.int64)
    t.binary = None
    t.deal_sub_binary()
    t.binary = np.ones((40, 60), dtype=np.uint8)
    t.deal_sub_binary()
    assert t.grid.sum() == 0


def test_deal_sub_binary_errors(td):
    t = td.Table(None, [], 0, 0, 60, 40)
    with pytest.raises(TypeError):
        t.deal_sub_binary()  # no grid
    t.grid = np.zeros((40, 60), dtype=np.int64)
    t.add_edges()
    with pytest.raises(TypeError):
        t.deal_sub_binary()  # cells but no text mask
    t.binary = np.zeros((40, 60, 2), dtype=np.uint8)
    with pytest.raises(ValueError):
        t.deal_sub_binary()
    t.binary = np.zeros((40, 60), dtype=np.uint8)
    t.grid.flags.writeable = False
    with pytest.raises(ValueError):
        t.deal_sub_binary()


def test_table_collects_its_cycles(td):
    import gc
    import weakref

    t = td.Table(None, [], 0, 0, 10, 10)
    t.boxs.append(t)
    t.grid = np.zeros((2, 2))
    ref = weakref.ref(t)
    del t
    gc.collect()
    assert ref() is None
