import types

import numpy as np
import pytest


def box(td, text, x, y, w=4, h=10):
    chars = [td.Char(c, x + i * w, y, x + (i + 1) * w, y + h) for i, c in enumerate(text)]
    return td.Box(chars, x, y, x + len(text) * w, y + h)


def ruled(td, h, w, rows=(), cols=(), at=(10, 20), page=None):
    """A table at `at` whose window onto a page raster has a border and the given rules
    (window coordinates); a rule given as (pos, start, end) runs only over that stretch."""
    raster = np.zeros((at[1] + h + 10, at[0] + w + 10), dtype=np.int64)
    t = td.Table(page, [], at[0], at[1], at[0] + w, at[1] + h)
    t.grid = raster[at[1]:at[1] + h, at[0]:at[0] + w]
    t.add_edges()
    for rule in rows:
        y, x0, x1 = rule if isinstance(rule, tuple) else (rule, 0, w)
        t.grid[y, x0:x1] = 1
    for rule in cols:
        x, y0, y1 = rule if isinstance(rule, tuple) else (rule, 0, h)
        t.grid[y0:y1, x] = 1
    return t, raster


def layout_of(t):
    return [[(c.text, c.row_span, c.col_span) for c in row.boxs] for row in t.lines]


def html_widths(html):
    """Columns each HTML row covers, counting row spans carried down from rows above."""
    import re
    widths, carried = [], []
    for tr in re.findall(r"<tr>\n(.*?)\n</tr>", html, re.S):
        cells = [(int(rs or 1), int(cs or 1))
                 for rs, cs in re.findall(r"<td(?: rowspan=(\d+))?(?: colspan=(\d+))?>", tr)]
        widths.append(sum(cs for _, cs in cells) + sum(cs for _, cs in carried))
        carried = [(rs - 1, cs) for rs, cs in carried + cells if rs > 1]
    return widths


def test_merged_header_cells_texts_and_leftovers(td):
    # 60 x 120 window: a header row merged over two columns, then two plain columns.
    t, raster = ruled(td, 60, 120, rows=[30], cols=[(60, 30, 60)])
    far, near = box(td, "zz", 500, 500), box(td, "q", 0, 200)
    t.boxs = [far, box(td, "Head", 40, 30), box(td, "a", 20, 60), near, box(td, "b", 90, 60)]
    given = t.boxs
    t.layout()
    assert (t.rows, t.cols) == (2, 2)
    assert layout_of(t) == [[("Head", 1, 2), ("", 0, 0)], [("a", 1, 1), ("b", 1, 1)]]
    assert t.boxs is given and t.boxs == [far, near] and t.boxs[0] is far
    assert [(c.x, c.y, c.r, c.b) for c in t.cells] == [
        (0, 0, 117, 30), (60, 0, 117, 30), (0, 30, 60, 57), (60, 30, 117, 57)]
    first, second = t.lines
    assert (first.x, first.y, first.r, first.b) == (10, 20, 130, 50)
    assert (second.y, second.b) == (50, 77)
    assert t.html == ("<table>\n<tbody><tr>\n<td colspan=2>Head</td>\n\n</tr>"
                      "<tr>\n<td>a</td>\n<td>b</td>\n\n</tr></tbody>\n</table>")
    assert t.chars == [] and t.text == "Headab"
    assert t.matrix.values.tolist() == [["Head", ""], ["a", "b"]]
    back = td.Table.load(td.Dict(t.json()))
    assert back.json() == t.json() and back.html == t.html


def test_characters_follow_the_box_order_and_are_shared(td):
    t, _ = ruled(td, 40, 60)
    a, b = box(td, "A", 22, 30), box(td, "B", 20, 30)
    t.boxs = [a, b]
    t.layout()
    (only,) = t.cells
    assert only.text == "AB" and only.chars[0] is a.chars[0]


def test_centre_on_a_shared_vertical_edge_goes_left(td):
    t, _ = ruled(td, 40, 60, cols=[30])
    t.boxs = [box(td, "x", 38, 35)]  # centred on (40, 40): window column 30, the rule
    t.layout()
    assert [c.text for c in t.cells] == ["x"] and t.cols == 1  # the empty right column goes


def test_centre_on_a_shared_horizontal_edge_goes_up(td):
    t, _ = ruled(td, 60, 40, rows=[30], cols=[20])
    t.boxs = [box(td, "u", 16, 45), box(td, "l", 35, 55), box(td, "m", 35, 25)]
    t.layout()
    # "u" is centred on row 50 = window row 30, the rule between the two rows
    assert layout_of(t) == [[("u", 1, 1), ("m", 1, 1)], [("", 1, 1), ("l", 1, 1)]]


@pytest.mark.parametrize("runs, texts", [
    # One run across the rule between two cells falls apart there, at the gap the rule runs
    # through: each cell takes its words, without the white space about the rule.
    ([("Left  Right", 50, 4)], ["Left", "Right"]),
    ([("ab  cd  ef", 50, 12)], ["ab", "cd", "ef"]),
    # Inside one cell a run stays whole, its white space kept.
    ([(" a b ", 75, 4)], [" a b "]),
    # White space alone past the rule parts nothing: the run stays whole in its own cell.
    ([("abc    ", 50, 4)], ["abc    "]),
    # Each cell keeps the order of the runs: the parts stand where their run stands.
    ([("X", 94, 4), ("Left  Right", 50, 4), ("Y", 46, 4)], ["LeftY", "XRight"]),
    # Characters past the table's last rule go with their run's own cell.
    ([("ab  cdefgh", 100, 10)], ["ab", "cdefgh"]),
], ids=["two cells", "three cells", "one cell", "white space past the rule", "order",
        "past the last rule"])
def test_a_run_across_rules_falls_apart_at_them(td, runs, texts):
    # Rules at page x 70 and 130; the cells end at 187, before the window's right border.
    t, _ = ruled(td, 40, 180, cols=[60, 120])
    t.boxs = [box(td, text, x, 30, w=w) for text, x, w in runs]
    t.layout()
    assert [[c.text for c in row.boxs] for row in t.lines] == [texts]
    assert t.boxs == []


def test_empty_rows_and_columns_are_pruned(td):
    t, _ = ruled(td, 90, 160, rows=[30, 60], cols=[40, 80, 120])
    t.boxs = [box(td, s, 10 + 40 * j + 15, 20 + 30 * i + 10)
              for i, j, s in [(0, 0, "a"), (0, 1, "b"), (0, 3, "d"), (2, 0, "e"), (2, 3, "f")]]
    t.layout()
    assert (t.rows, t.cols, len(t.lines)) == (3, 3, 2)
    assert layout_of(t) == [[("a", 1, 1), ("b", 1, 1), ("d", 1, 1)],
                            [("e", 1, 1), ("", 1, 1), ("f", 1, 1)]]


def test_merged_cell_over_a_dropped_row_keeps_true_spans(td):
    # Column 0 merged over three rows; the middle row receives no text and is dropped.
    t, _ = ruled(td, 90, 80, rows=[(30, 40, 80), (60, 40, 80)], cols=[40])
    t.boxs = [box(td, "M", 25, 60), box(td, "top", 60, 30), box(td, "low", 60, 90)]
    t.layout()
    assert t.rows == 3 and len(t.lines) == 2
    assert layout_of(t) == [[("M", 2, 1), ("top", 1, 1)], [("", 0, 0), ("low", 1, 1)]]
    assert t.html == ("<table>\n<tbody><tr>\n<td rowspan=2>M</td>\n<td>top</td>\n\n</tr>"
                      "<tr>\n<td>low</td>\n\n</tr></tbody>\n</table>")
    assert html_widths(t.html) == [2, 2]
    rec = t.json()
    assert [b.get("row_span", 1) for b in rec["rows"][0]["boxs"]] == [2, 1]
    assert td.Table.load(td.Dict(rec)).json() == rec


def test_merged_header_over_a_dropped_column_keeps_true_spans(td):
    t, _ = ruled(td, 60, 120, rows=[30], cols=[(40, 30, 60), (80, 30, 60)])
    t.boxs = [box(td, "H", 50, 30), box(td, "a", 20, 60), box(td, "c", 105, 60)]
    t.layout()
    assert layout_of(t) == [[("H", 1, 2), ("", 0, 0)], [("a", 1, 1), ("c", 1, 1)]]
    assert html_widths(t.html) == [2, 2]


def test_text_mask_painting(td):
    t, _ = ruled(td, 40, 60)
    t.boxs = [box(td, "abcd", 14, 30, w=4, h=10), box(td, "e", 10, 17, w=10, h=10)]
    t.layout()
    expected = np.zeros((40, 60), dtype=np.int64)
    expected[12:18, 4:20] = 1   # moved rectangle (4, 10, 20, 20)
    expected[0:5, 0:10] = 1     # moved rectangle (0, -3, 10, 7), cut at the top
    assert t.binary.dtype == np.int64 and (t.binary == expected).all()


def test_given_mask_is_kept_and_layout_can_run_again(td):
    t, _ = ruled(td, 40, 60)
    mask = np.zeros((40, 60), dtype=np.uint8)
    t.binary = mask
    t.layout()  # no boxes, a mask: the grid is analysed, nothing is placed
    assert t.binary is mask and t.lines == [] and (t.rows, t.cols) == (1, 0)
    t.boxs.append(box(td, "late", 20, 30))
    t.layout()
    assert t.binary is mask and layout_of(t) == [[("late", 1, 1)]] and t.boxs == []


def test_fallback_without_window_or_text(td):
    t = td.Table(None, [], 0, 0, 60, 40)
    t.layout()  # no grid: the element base's layout (no page, so no text)
    assert t.lines == [] and t.binary is None and (t.rows, t.cols) == (0, 0)
    t, raster = ruled(td, 40, 60)
    before = raster.copy()
    t.layout()  # a window but neither boxes nor mask
    assert t.binary is None and t.lines == [] and (raster == before).all()


def test_line_like_table_keeps_its_given_boxes(td):
    t, _ = ruled(td, 6, 60)
    t.rows, t.cols = 4, 5
    t.boxs = [box(td, "kept", 20, 20, h=5)]
    given = list(t.boxs)
    t.layout()
    assert t.is_line
    assert t.boxs == given  # no cell took them; they are not thrown away
    assert t.lines == [] and (t.rows, t.cols) == (4, 5) and t.binary is None


@pytest.mark.parametrize("edge, error", [(float("inf"), OverflowError),
                                         (float("nan"), ValueError)])
def test_box_edges_that_are_no_pixel(td, edge, error):
    t, _ = ruled(td, 40, 60)
    t.boxs = [td.Box([td.Char("a", 20, 30, 24, 40)], 20, 30, edge, 40)]
    with pytest.raises(error):
        t.layout()


def test_huge_box_paints_within_the_mask(td):
    t, _ = ruled(td, 40, 60)
    t.boxs = [td.Box([td.Char("a", 20, 30, 24, 40)], -2 ** 62, 30, 2 ** 62, 40)]
    t.layout()
    assert t.binary[12:18].all() and t.binary.sum() == 6 * 60
    assert [c.text for c in t.cells] == ["a"]


@pytest.mark.parametrize("edges, painted, placed", [
    # Reaching far out on every side: the whole mask is text; the centre is the table's corner.
    ((-1e300, -1e300, 1e300, 1e300), (slice(None), slice(None)), ["x"]),
    # Wholly beyond the window: nothing painted, and no cell takes it.
    ((2 ** 70, 0, 2 ** 70 + 5, 10), None, []),
    ((-1e300, 30, 40, 40), (slice(12, 18), slice(0, 30)), []),
    ((20, 1e300, 24, 1e300 + 1e290), None, []),
], ids=["all-round", "far-right", "far-left-edge", "far-below"])
@pytest.mark.parametrize("kind", ["Box", "plain"])
def test_far_but_finite_box_edges_paint_only_inside_the_mask(td, edges, painted, placed, kind):
    chars = [td.Char("x", 20, 30, 24, 40)]
    if kind == "Box":
        far = td.Box(chars, *edges)
    else:
        # Any object with edges and chars will do; its integers may exceed 64 bits, or any
        # float: the all-round case then reaches 2 ** 2000 on every side.
        edges = tuple(int(e) if abs(e) < 1e299 else (2 ** 2000 if e > 0 else -2 ** 2000)
                      for e in edges)
        far = types.SimpleNamespace(chars=chars, x=edges[0], y=edges[1], r=edges[2], b=edges[3])
    t, _ = ruled(td, 40, 60)
    t.boxs = [far]
    t.layout()
    expected = np.zeros((40, 60), dtype=np.int64)
    if painted:
        expected[painted] = 1
    assert (t.binary == expected).all()
    assert [c.text for c in t.cells] == placed
    assert t.boxs == ([] if placed else [far])


def test_layout_errors(td):
    t, _ = ruled(td, 40, 60)
    t.boxs = [object()]
    with pytest.raises(AttributeError):
        t.layout()
    t, _ = ruled(td, 40, 60)
    t.grid = t.grid.astype(np.int64)[:, :, None]
    t.boxs = [box(td, "a", 20, 30)]
    with pytest.raises(ValueError):
        t.layout()


def raw_span(text, x, y, w=4, h=10):
    chars = [{"c": c, "bbox": (x + i * w, y, x + (i + 1) * w, y + h)} for i, c in enumerate(text)]
    return {"bbox": (x, y, x + len(text) * w, y + h), "chars": chars, "font": "F", "color": 0}


def test_raw_text_spans_are_laid_out_and_blank_ones_dropped(td):
    t, _ = ruled(td, 40, 120, cols=[60])
    line = {"bbox": (20, 30, 100, 40),
            "spans": [raw_span("ab", 20, 30), raw_span(" \u3000 ", 95, 30), raw_span("c", 90, 30)]}
    t._blocks = [[line]]
    t.layout()
    assert t.boxs == []
    assert layout_of(t) == [[("ab", 1, 1), ("c", 1, 1)]]
    assert t.cells[0].chars[0].font == "F"


@pytest.mark.parametrize("mutate", [lambda boxs: boxs.extend([0] * 1000), lambda boxs: boxs.clear()])
def test_boxes_that_change_boxs_while_read_do_not_break_layout(td, mutate):
    g = np.zeros((60, 80), np.uint8)
    g[0:3] = 1
    g[-3:] = 1
    g[:, 0:3] = 1
    g[:, -3:] = 1
    g[30] = 1
    g[:, 40] = 1
    t = td.Table(None, [], 0, 0, 80, 60)
    t.grid = g

    class Meddler:
        chars = []
        y, r, b = 5, 20, 20

        @property
        def x(self):
            mutate(t.boxs)
            return 5

    t.boxs = [Meddler() for _ in range(51)]
    t.layout()
    assert t.rows == 2  # the grid was searched; the text-less columns are pruned
