"""ImageLayout.layout_no_line: the row bands of a strip's text blocks become text lines,
paragraphs and tables without rules, checked against the steps written out with scikit-image
and against what the elements keep."""
import numpy as np
import pytest

import image_recipes as recipe
from ocr_pages import Sheet

ROWS, COLS = 1400, 1000


def strip(td, sheet, page=None):
    lay = td.ImageLayout(None, sheet.img, page)
    lay.recognize_row()
    lay.recognize_column()
    lay.recognize_table()
    return lay


def mixed_sheet(seed):
    """Paragraphs with indented and short lines, and blocks of columns of words."""
    rng = np.random.default_rng(seed)
    sheet = Sheet(ROWS, COLS)
    y = 40
    while y < ROWS - 200:
        if rng.random() < 0.4:
            cols = int(rng.integers(2, 5))
            xs = np.linspace(80, COLS - 180, cols).astype(int)
            for i in range(int(rng.integers(1, 5))):
                for j, x in enumerate(xs):
                    sheet.text(int(x) + int(rng.integers(0, 30)), y + 30 + 50 * i, f"c{i}{j}", 0.8)
            y += 50 * (i + 1) + int(rng.integers(10, 60))
        else:
            indent = int(rng.choice([0, 0, 60]))
            lines = int(rng.integers(1, 5))
            y = sheet.paragraph(60 + indent, COLS - 60, y, lines, seed=int(rng.integers(1000)),
                                scale=0.8, step=45, last_width=float(rng.uniform(0.3, 1.0)))
            y += int(rng.integers(0, 40)) - 30
    return sheet


def as_tuples(elements, td):
    out = []
    for e in elements:
        if isinstance(e, td.Table):
            out.append(("table", int(e.y), int(e.b)))
        else:
            rect = tuple(int(v) for v in (e.x, e.y, e.r, e.b))
            out.append(("paragraph", rect, [tuple(int(v) for v in (l.x, l.y, l.r, l.b)) for l in e.lines]))
    return out


@pytest.mark.parametrize("seed", range(6))
def test_elements_and_rules_match_the_steps_written_out(td, seed):
    lay = strip(td, mixed_sheet(seed))
    text = lay.block_binary.copy()
    expected_grid = lay.grid.copy()
    expected, _ = recipe.layout_no_line(text, expected_grid, td.utils)
    elements = lay.layout_no_line(text)
    assert as_tuples(elements, td) == expected, f"seed {seed}"
    assert np.array_equal(lay.grid, expected_grid), f"seed {seed}"


def test_tables_keep_windows_onto_the_working_mask_and_the_ruling_mask(td):
    sheet = Sheet(ROWS, COLS)
    sheet.paragraph(60, COLS - 60, 0, 2, seed=1, scale=0.8, step=45)
    for i in range(4):
        for j, x in enumerate([100, 450, 800]):
            sheet.text(x, 200 + 50 * i, f"r{i}c{j}", 0.8)
    sheet.paragraph(60, COLS - 60, 400, 2, seed=2, scale=0.8, step=45)
    page = td.Page(None, 0, 0, 0, COLS / 3, ROWS / 3)
    lay = strip(td, sheet, page)
    text = lay.block_binary.copy()
    _, working = recipe.layout_no_line(text, lay.grid.copy(), td.utils)
    tables = [e for e in lay.layout_no_line(text) if isinstance(e, td.Table)]
    assert len(tables) == 1
    t = tables[0]
    top, bottom = int(t.y), int(t.b)
    assert (t.x, t.r, t.rows, t.cols, t.page) == (0, COLS, 0, 0, page)
    assert t.grid.shape == t.binary.shape == (bottom - top + 1, COLS)
    assert np.shares_memory(t.grid, lay.grid)
    assert np.array_equal(t.binary, working[top:bottom + 1])
    # The border lands in the strip's ruling mask.
    assert lay.grid[top:top + 3].all() and lay.grid[bottom - 2:bottom + 1].all()
    assert lay.grid[top:bottom + 1, :3].all() and lay.grid[top:bottom + 1, -3:].all()
    t.grid[5, 5] = 7
    assert lay.grid[top + 5, 5] == 7


def test_paragraphs_hold_empty_lines_over_the_text_rows_of_the_page(td):
    sheet = Sheet(ROWS, COLS)
    # The first line's band starts at the strip's top: kept lower than a fifteenth of it.
    sheet.paragraph(60, COLS - 60, 0, 3, seed=1, scale=0.8, step=45)
    page = td.Page(None, 0, 0, 0, COLS / 3, ROWS / 3)
    lay = strip(td, sheet, page)
    text = lay.block_binary.copy()
    _, working = recipe.layout_no_line(text, lay.grid.copy(), td.utils)
    (p,) = lay.layout_no_line(text)
    assert type(p) is td.Paragraph and p.page is page
    assert len(p.lines) == 3 and p.chars == [] and p.text == ""
    assert all(type(line) is td.TextLine and line.boxs == [] for line in p.lines)
    # From the first text row to the row after the last: the empty rows below the text, down
    # to the strip's bottom, are none of the paragraph's.
    inked = np.flatnonzero(working.sum(axis=1) > 10)
    assert p.lines[0].y == p.y == inked[0] > 0
    assert p.b == p.lines[-1].b == inked[-1] + 1 < ROWS / 2


def test_the_mask_passed_in_is_not_changed_and_the_layout_list_not_touched(td):
    lay = strip(td, mixed_sheet(3))
    text = lay.block_binary.copy()
    before = text.copy()
    lay.layout_no_line(text)
    assert np.array_equal(text, before)
    assert lay.meta_list == []


def test_a_strip_without_ink_gives_no_element(td):
    lay = strip(td, Sheet(300, 400))
    grid = lay.grid.copy()
    assert lay.layout_no_line(lay.block_binary) == []
    assert np.array_equal(lay.grid, grid)


@pytest.mark.parametrize(
    "mask, error, message",
    [
        (np.zeros((10, 10), np.uint8), ValueError, "shape"),
        (np.zeros((ROWS, COLS), np.float32), TypeError, "uint8"),
        (None, TypeError, "numpy array"),
    ],
)
def test_a_mask_of_another_shape_or_type_is_refused(td, mask, error, message):
    lay = strip(td, Sheet(ROWS, COLS))
    with pytest.raises(error, match=message):
        lay.layout_no_line(mask)


def test_the_ruling_mask_must_be_made_first(td):
    lay = td.ImageLayout(None, Sheet(100, 100).img)
    with pytest.raises(ValueError, match="recognize_table"):
        lay.layout_no_line(np.zeros((100, 100), np.uint8))
