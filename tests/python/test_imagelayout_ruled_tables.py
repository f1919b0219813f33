"""ImageLayout.find_tables: tables where runs of rule rows meet runs of rule columns, with
windows onto the strip's masks, and line-like tables merged into the table above."""
import numpy as np
import pytest

from ocr_pages import Sheet


def with_masks(td, grid, text=None, page=None):
    """A layout whose ruling-line and text-block masks are the ones given."""
    rows, cols = grid.shape
    lay = td.ImageLayout(None, np.full((rows, cols, 3), 255, np.uint8), page)
    lay.grid = grid.astype(np.int64)
    lay.block_binary = np.zeros((rows, cols), np.uint8) if text is None else text
    return lay


def rects(tables):
    return [(t.x, t.y, t.r, t.b) for t in tables]


def near(edges, drawn):
    """Whether the edges lie where the rules were drawn, give or take their thickening."""
    return all(abs(int(e) - d) <= 8 for e, d in zip(edges, drawn))


def cell_shape(t):
    cells = t.find_cells_from_grid(t.grid)
    return len(cells), len(cells[0]) if cells else 0


def test_a_mask_without_rules_gives_no_table_and_stays_untouched(td):
    lay = with_masks(td, np.zeros((200, 300)))
    assert lay.find_tables() == []
    assert not lay.grid.any()


@pytest.mark.parametrize("second, found", [(149, 0), (150, 2)])
def test_a_row_run_needs_a_rule_row_a_quarter_of_the_strip_wide(td, second, found):
    # W = 1000: the fullest row needs 250 rule pixels, which may lie in separate rules.
    grid = np.zeros((100, 1000))
    grid[10:12, 0:100] = 1
    grid[10, 500:500 + second] = 1
    grid[11, 500:600] = 1
    assert len(with_masks(td, grid).find_tables()) == found


def test_tables_come_row_run_by_row_run_and_empty_rectangles_are_skipped(td):
    grid = np.zeros((400, 1000))
    grid[100:102, 100:400] = 1
    grid[300:302, 600:900] = 1
    tables = with_masks(td, grid).find_tables()
    # (rows 100-101, columns 600-899) and (rows 300-301, columns 100-399) hold no rule pixel.
    assert rects(tables) == [(100, 100, 399, 101), (600, 300, 899, 301)]


def test_a_block_of_eight_rule_rows_is_line_like(td):
    grid = np.zeros((100, 1000))
    grid[10:18, 0:500] = 1
    (t,) = with_masks(td, grid).find_tables()
    assert (t.y, t.b) == (10, 17) and t.is_line
    assert t.rows == 0 and t.lines == []


def ruled_sheet():
    sheet = Sheet(2526, 1785)
    sheet.ruled_table([300, 700, 1100, 1500], [400, 450, 500, 550],
                      [["a1", "b1", "c1"], ["a2", "b2", "c2"], ["a3", "b3", "c3"]])
    return sheet


def test_a_ruled_table_keeps_windows_onto_both_masks_and_draws_its_border(td):
    page = td.Page(None, 0, 0, 0, 595, 842)
    lay = td.ImageLayout(None, ruled_sheet().img, page)
    lay.recognize_row()
    lay.recognize_column()
    lay.recognize_table()
    text = lay.block_binary.copy()
    (t,) = lay.find_tables()
    x, y, r, b = (int(v) for v in (t.x, t.y, t.r, t.b))
    assert near((x, y, r, b), (300, 400, 1500, 550))
    assert t.page is page and t.boxs == []
    assert t.grid.shape == t.binary.shape == (b - y + 1, r - x + 1)
    assert np.shares_memory(t.grid, lay.grid) and np.shares_memory(t.binary, lay.block_binary)
    assert np.array_equal(t.binary, text[y:b + 1, x:r + 1])
    assert np.array_equal(t.grid, lay.grid[y:b + 1, x:r + 1])
    assert lay.grid[y:y + 3, x:r + 1].all() and lay.grid[y:b + 1, r - 2:r + 1].all()
    # Laid out from its windows: 3 x 3 cells, no text yet (the OCR boxes come later).
    assert t.rows == 3 and cell_shape(t) == (3, 3)


def three_line_sheet():
    """A paragraph, then a table ruled by three horizontal rules only."""
    sheet = Sheet(2526, 1785)
    sheet.paragraph(120, 1665, 100, 3, seed=1)
    sheet.three_rule_table(200, 1600, 300, [300, 800, 1300], ["h0", "h1", "h2"],
                           [[f"r{i}c{j}" for j in range(3)] for i in range(3)])
    return sheet


def strip_tables(td, sheet):
    lay = td.ImageLayout(None, sheet.img)
    lay.recognize_row()
    lay.recognize_column()
    lay.recognize_table()
    return lay, lay.find_tables()


def test_line_like_tables_below_a_table_merge_when_the_text_between_is_in_columns(td):
    lay, tables = strip_tables(td, three_line_sheet())
    # The first rule is a table of its own (never tested); each rule below merges into it.
    (t,) = tables
    x, y, r, b = (int(v) for v in (t.x, t.y, t.r, t.b))
    assert near((x, y, r, b), (200, 300, 1600, 530))
    assert np.shares_memory(t.grid, lay.grid) and t.grid.shape == (b - y + 1, r - x + 1)
    # Column separators were drawn into the union; the cells are 4 rows of 3.
    assert t.rows == 4 and cell_shape(t) == (4, 3)


def test_a_line_like_table_below_running_text_stays_apart_unlaid(td):
    sheet = Sheet(2526, 1785)
    sheet.ruled_table([300, 700, 1100, 1500], [100, 150, 200, 250],
                      [["a1", "b1", "c1"], ["a2", "b2", "c2"], ["a3", "b3", "c3"]])
    # Two rows in columns, then three lines of running text, then a rule.
    for i in range(2):
        for j, x in enumerate([320, 720, 1120]):
            sheet.text(x, 300 + 50 * i, f"x{i}{j}")
    for i in range(3):
        sheet.line(300, 1500, 400 + 50 * i, seed=i)
    sheet.rule(300, 560, 1500, 560)
    lay, tables = strip_tables(td, sheet)
    assert len(tables) == 2
    table, rule = tables
    # The table above did not grow over the rule.
    assert near((table.x, table.y, table.r, table.b), (300, 100, 1500, 250))
    assert not table.is_line and cell_shape(table) == (3, 3)
    assert rule.is_line and rule.rows == 0 and rule.lines == []


def test_the_masks_must_be_made_first(td):
    lay = td.ImageLayout(None, Sheet(100, 100).img)
    with pytest.raises(ValueError, match="recognize_table"):
        lay.find_tables()
    lay.grid = np.zeros((100, 100), np.int64)
    lay.block_binary = np.zeros((50, 100), np.uint8)
    with pytest.raises(ValueError, match="shape"):
        lay.find_tables()
