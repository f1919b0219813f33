"""recognize_point and _consecutive: crossings of the ruling lines, runs of values."""
import numpy as np
import pytest

import image_pages


def grid_layout(td, xs, ys, size=(700, 900)):
    img = image_pages.blank(*size)
    image_pages.ruled_grid(img, xs, ys)
    lay = td.ImageLayout(None, img)
    lay.recognize_row()
    lay.recognize_column()
    return lay


def test_a_drawn_grid_gives_every_crossing(td):
    xs, ys = [100, 300, 500, 700], [150, 350, 550]
    lay = grid_layout(td, xs, ys)
    points = lay.recognize_point()
    assert len(points) == 12
    assert all(type(p) is tuple and len(p) == 2 for p in points)
    # x outer, y inner; each point within the thickened rule's few pixels of the drawn one.
    assert [p[0] for p in points[:3]] == [points[0][0]] * 3
    assert [p[1] for p in points[:3]] == sorted(p[1] for p in points[:3])
    for (x, y), (dx, dy) in zip(points, [(x, y) for x in xs for y in ys]):
        assert abs(x - dx) <= 2 and abs(y - dy) <= 2


def test_a_rule_stopping_short_still_gets_a_point_on_every_row(td):
    lay = grid_layout(td, [100, 700], [150, 550])
    image_pages.rule(lay.img, 400, 150, 400, 300)  # meets only the upper rule
    lay = td.ImageLayout(None, lay.img)
    lay.recognize_row()
    lay.recognize_column()
    xs = sorted({x for x, _ in lay.recognize_point()})
    assert len(lay.recognize_point()) == 6 and len(xs) == 3


def test_equals_the_and_of_the_rule_masks(td):
    lay = grid_layout(td, [100, 300, 700], [150, 550])
    both = np.argwhere(lay.grid_row & lay.grid_col)
    runs = lambda v: lay._consecutive(np.array(sorted(v)))
    expected = [(int(x[0] + x[-1]) // 2, int(y[0] + y[-1]) // 2)
                for x in runs(both[:, 1]) for y in runs(both[:, 0])]
    assert lay.recognize_point() == expected


def test_no_crossing_no_point(td):
    lay = grid_layout(td, [100], [150, 550])  # a vertical rule that ends at both rules...
    lay.grid_col = np.zeros_like(lay.grid_col)  # ...taken away
    assert lay.recognize_point() == []
    blank = td.ImageLayout(None, image_pages.blank(100, 100))
    blank.recognize_row()
    blank.recognize_column()
    assert blank.recognize_point() == []


def test_needs_both_rule_masks(td):
    lay = td.ImageLayout(None, image_pages.blank(100, 100))
    with pytest.raises(AttributeError, match="grid_row"):
        lay.recognize_point()
    lay.recognize_row()
    with pytest.raises(AttributeError, match="grid_col"):
        lay.recognize_point()
    lay.recognize_column()
    rows_before = lay.grid_row.copy()
    lay.recognize_point()
    assert np.array_equal(lay.grid_row, rows_before)


@pytest.mark.parametrize(
    "data, stepsize, runs",
    [
        ([5, 3, 4, 9, 9, 7], 1, [[3, 4, 5], [7], [9, 9]]),
        ([5, 3, 4, 9, 9, 7], 2, [[3, 4, 5, 7, 9, 9]]),
        ([5, 3, 4, 9, 9, 7], 0, [[3], [4], [5], [7], [9, 9]]),
        ([], 1, [[]]),
        ([2.5, 1.0, 1.5], 0.5, [[1.0, 1.5], [2.5]]),
    ],
)
def test_consecutive(td, data, stepsize, runs):
    lay = td.ImageLayout(None, image_pages.blank(2, 2))
    got = lay._consecutive(data, stepsize)
    assert [list(run) for run in got] == runs
    assert all(isinstance(run, np.ndarray) for run in got)
    assert data == sorted(data)  # sorted in place


def test_consecutive_sorts_arrays_in_place_and_returns_views(td):
    lay = td.ImageLayout(None, image_pages.blank(2, 2))
    data = np.array([10, 2, 3, 11], dtype=np.int64)
    runs = lay._consecutive(data=data)
    assert list(data) == [2, 3, 10, 11]
    assert [list(r) for r in runs] == [[2, 3], [10, 11]]
    assert all(np.shares_memory(r, data) for r in runs)
    with pytest.raises(AttributeError):
        lay._consecutive((3, 1))  # a tuple cannot be sorted in place
