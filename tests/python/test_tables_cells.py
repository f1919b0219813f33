import numpy as np
import pytest


def bordered(h=40, w=60, dtype=np.int64):
    g = np.zeros((h, w), dtype=dtype)
    g[:3] = g[-3:] = 1
    g[:, :3] = g[:, -3:] = 1
    return g


def cells_of(rows):
    return [[(c.x, c.y, c.r, c.b, c.row_span, c.col_span) for c in row] for row in rows]


@pytest.fixture
def table(td):
    return td.Table(None, [], 0, 0, 100, 100)


def merged():
    g = bordered()
    g[20] = 1
    g[20:, 30] = 1  # the vertical rule runs only below the horizontal one
    return g


def open_bottom():
    # The rule at row 52 joins the bottom border's group, so the slot right of column 45 has
    # no rule below it at the last row boundary.
    g = bordered(60, 60)
    g[:, 45] = 1
    g[52, 3:41] = 1
    return g


@pytest.mark.parametrize("grid, expected", [
    (np.zeros((0, 60), dtype=np.int64), []),
    (np.zeros((40, 0), dtype=np.int64), []),
    (np.zeros((40, 60), dtype=np.int64), []),
    (bordered(), [[(0, 0, 57, 37, 1, 1)]]),
    (merged(), [[(0, 0, 57, 20, 1, 2), (30, 0, 57, 20, 1, 1)],
                [(0, 20, 30, 37, 1, 1), (30, 20, 57, 37, 1, 1)]]),
    (open_bottom(), [[(0, 0, 45, 52, 1, 1), (45, 0, 57, 52, 1, 1)]]),
], ids=["no-rows", "no-cols", "zeros", "border", "merged", "open-bottom"])
def test_cells(table, grid, expected):
    assert cells_of(table.find_cells_from_grid(grid)) == expected


def test_cells_are_new_boxes_with_float_edges(td, table):
    rows = table.find_cells_from_grid(merged())
    cells = [c for row in rows for c in row]
    assert all(type(c) is td.Box for c in cells)
    assert all(type(v) is float for c in cells for v in (c.x, c.y, c.r, c.b))
    assert all(c.chars == [] for c in cells)
    assert len({id(c.chars) for c in cells}) == len(cells)


@pytest.mark.parametrize("dtype", [np.int64, np.int32, np.uint8, np.bool_, np.float32])
def test_pixel_types_agree(table, dtype):
    expected = cells_of(table.find_cells_from_grid(merged()))
    assert cells_of(table.find_cells_from_grid(merged().astype(dtype))) == expected


def test_double_rule_is_thinned_in_the_parent_raster(table):
    page = np.zeros((50, 75), dtype=np.int64)
    grid = page[5:45, 7:67]
    grid[...] = bordered()
    grid[:, 28] = grid[:, 32] = 1
    page[:5] = 7  # outside the window

    rows = table.find_cells_from_grid(grid)

    assert cells_of(rows) == [[(0, 0, 30, 37, 1, 1), (30, 0, 57, 37, 1, 1)]]
    band = page[5:45, 35:42]  # window columns 28 to 34
    assert (band[:3] == 1).all() and (band[37:] == 1).all()
    inner = np.zeros((34, 7), dtype=np.int64)
    inner[:, [1, 2]] = 1
    assert (band[3:37] == inner).all()
    assert (page[:5] == 7).all() and (page[45:] == 0).all()


def test_double_rule_at_either_edge(table):
    left = bordered()
    left[:, 7] = 1
    assert cells_of(table.find_cells_from_grid(left)) == [[(1, 0, 57, 37, 1, 1)]]
    right = bordered()
    right[:, 52] = 1
    assert cells_of(table.find_cells_from_grid(right)) == [[(0, 0, 57, 37, 1, 1)]]


def test_random_rule_rasters_give_rectangular_grids(table):
    for seed in range(150):
        rng = np.random.default_rng(seed)
        h, w = rng.integers(0, 70, size=2)
        g = np.zeros((h, w), dtype=np.int64)
        if h and w:
            if rng.integers(2):
                g[:] = bordered(h, w)
            for _ in range(rng.integers(0, 10)):
                y, x = rng.integers(h), rng.integers(w)
                if rng.integers(2):
                    g[y:y + rng.integers(1, 4), rng.integers(0, x + 1):rng.integers(x, w + 1)] = 1
                else:
                    g[rng.integers(0, y + 1):rng.integers(y, h + 1), x:x + rng.integers(1, 4)] = 1
        rows = table.find_cells_from_grid(g)
        if not rows:
            continue
        n, m = len(rows), len(rows[0])
        for i, row in enumerate(rows):
            assert len(row) == m, f"seed {seed}"
            for j, c in enumerate(row):
                assert 1 <= c.row_span <= n - i and 1 <= c.col_span <= m - j, f"seed {seed}"


@pytest.mark.parametrize("grid, error", [
    (np.zeros(5, dtype=np.int64), ValueError),
    (np.zeros((2, 2, 2), dtype=np.int64), ValueError),
    (np.zeros((4, 4), dtype=complex), TypeError),
    ([[1, 0], [0, 1]], TypeError),
    (None, TypeError),
])
def test_bad_windows(table, grid, error):
    with pytest.raises(error):
        table.find_cells_from_grid(grid)


def test_read_only_window_is_refused(table):
    g = bordered()
    g.flags.writeable = False
    with pytest.raises(ValueError, match="read-only"):
        table.find_cells_from_grid(g)


def test_float_window_with_nan_finishes(td):
    import numpy as np

    g = np.zeros((40, 60))
    g[:3] = 1
    g[-3:] = 1
    g[:, :3] = 1
    g[:, -3:] = 1
    g[10, 10] = np.nan
    cells = td.Table(None, [], 0, 0, 1, 1).find_cells_from_grid(g)
    assert all(len(row) == len(cells[0]) for row in cells)


@pytest.mark.parametrize(
    "call",
    [
        lambda td, a: td.utils.find_x_middles(a),
        lambda td, a: td.Table(None, [], 0, 0, 1, 1).find_cells_from_grid(a),
    ],
)
def test_foreign_byte_order_is_refused(td, call):
    import numpy as np

    swapped = np.zeros((10, 12), dtype=np.dtype(np.int64).newbyteorder())
    with pytest.raises(ValueError, match="byte order"):
        call(td, swapped)
