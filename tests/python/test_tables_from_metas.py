import numpy as np
import pytest


def box(td, text, x, y, w=4, h=10):
    chars = [td.Char(c, x + i * w, y, x + (i + 1) * w, y + h) for i, c in enumerate(text)]
    return td.Box(chars, x, y, x + len(text) * w, y + h)


def element(td, *pieces, kind=None):
    """An element of one line holding the pieces, over their bounding rectangle."""
    kind = kind or td.Paragraph
    x, y = min(p.x for p in pieces), min(p.y for p in pieces)
    r, b = max(p.r for p in pieces), max(p.b for p in pieces)
    return kind(None, [td.TextLine(list(pieces), x, y, r, b)], x, y, r, b)


def column_raster(separators=(), rows=(0, 200)):
    raster = np.zeros((200, 300), dtype=np.int64)
    for x in separators:
        raster[rows[0]:rows[1], x:x + 2] = 1
    return raster


def grid_block(td, texts, x0=20, y0=30, col=60, row=20):
    """One element per row; the pieces of a row stand in columns `col` apart."""
    return [element(td, *(box(td, s, x0 + 10 + col * j, y0 + 5 + row * i)
                          for j, s in enumerate(line)))
            for i, line in enumerate(texts)]


def cell_texts(t):
    return [[c.text for c in row.boxs] for row in t.lines]


def chars_of(elements):
    return sorted("".join(e.text for e in elements))


def test_block_of_aligned_columns_becomes_a_table(td):
    metas = grid_block(td, [["Item", "Qty", "Cost"], ["pen", "2", "1.5"], ["ink", "10", "3"]])
    raster = column_raster([78, 138], rows=(30, 90))
    t, positions = td.Table.load_from_metas(None, metas, raster[30:90, 20:203], 20, 30, 203, 90)
    assert type(t) is td.Table and positions == [2, 1, 0]
    assert (t.x, t.y, t.r, t.b) == (20, 30, 202, 89)
    assert cell_texts(t) == [["Item", "Qty", "Cost"], ["pen", "2", "1.5"], ["ink", "10", "3"]]
    assert t.boxs == [] and chars_of([t]) == chars_of(metas)
    assert np.shares_memory(t.grid, raster) and raster[30:33, 20:203].all()


def test_positions_highest_first_and_pictures_stay(td):
    inside = [element(td, box(td, "a", 30, 40)), element(td, box(td, "b", 60, 40))]
    picture = element(td, box(td, "p", 50, 50), kind=td.Graph)
    outside = [element(td, box(td, "o", 150, 150)), element(td, box(td, "q", 180, 5))]
    metas = [outside[0], inside[0], picture, inside[1], outside[1]]
    raster = column_raster()
    _, positions = td.Table.load_from_metas(None, metas, raster[20:80, 20:120], 20, 20, 120, 80)
    assert positions == [3, 1]


def test_centre_on_the_right_and_bottom_edge_is_absorbed(td):
    # After the crop the table is (10, 20, 109, 59); this element's centre is (109, 59).
    edge = td.Paragraph(None, [td.TextLine([box(td, "e", 107, 57)], 107, 57, 111, 61)],
                        107, 57, 111, 61)
    raster = column_raster()
    t, positions = td.Table.load_from_metas(None, [edge], raster[20:60, 10:110], 10, 20, 110, 60)
    assert (t.x, t.y, t.r, t.b) == (10, 20, 109, 59) and positions == [0]
    window = raster[20:60, 10:110]
    assert window[:3].all() and window[-3:].all() and window[:, :3].all() and window[:, -3:].all()


def test_later_element_stands_first_within_a_cell(td):
    metas = [element(td, box(td, "x", 40, 40)), element(td, box(td, "y", 41, 40))]
    raster = column_raster()
    t, _ = td.Table.load_from_metas(None, metas, raster[20:80, 20:120], 20, 20, 120, 80)
    assert type(t) is td.Paragraph and t.text == "yx"  # one cell: a paragraph of the rows


def test_nothing_absorbed_gives_an_empty_paragraph(td):
    raster = column_raster()
    p, positions = td.Table.load_from_metas(None, [], raster[20:80, 20:120], 20, 20, 120, 80)
    assert type(p) is td.Paragraph and positions == [] and p.lines == []
    assert (p.x, p.y, p.r, p.b) == (20, 20, 119, 79)


def test_two_cells_become_a_paragraph_of_the_rows(td):
    metas = grid_block(td, [["left", "right"]])
    raster = column_raster([78], rows=(30, 50))
    p, positions = td.Table.load_from_metas(None, metas, raster[30:55, 20:143], 20, 30, 143, 55)
    assert type(p) is td.Paragraph and positions == [0]
    assert [[c.text for c in line.boxs] for line in p.lines] == [["left", "right"]]
    assert (p.x, p.y, p.r, p.b) == (20, 30, 142, 54)


def test_piece_outside_every_cell_goes_to_the_nearest_cell(td):
    # The element's centre is inside, but its last piece reaches far beyond the table.
    wide = box(td, "WIDE", 100, 40, w=60)
    metas = grid_block(td, [["a", "b", "c"], ["d", "e", "f"]])
    metas.append(element(td, box(td, "g", 40, 70), wide))
    raster = column_raster([78, 138], rows=(30, 90))
    t, positions = td.Table.load_from_metas(None, metas, raster[30:90, 20:203], 20, 30, 203, 90)
    assert type(t) is td.Table and positions == [2, 1, 0]
    assert t.boxs == [] and chars_of([t]) == chars_of(metas)
    assert "WIDE" in t.text


@pytest.mark.parametrize("window", [np.zeros((0, 0), dtype=np.int64), None],
                         ids=["empty", "none"])
def test_window_without_cells_keeps_the_absorbed_lines(td, window):
    metas = grid_block(td, [["a", "b", "c"], ["d", "e", "f"]])
    p, positions = td.Table.load_from_metas(None, metas, window, 20, 30, 203, 90)
    assert type(p) is td.Paragraph and positions == [1, 0]
    assert p.lines == [metas[0].lines[0], metas[1].lines[0]] and p.text == "abcdef"


def test_line_like_block_keeps_its_text(td):
    metas = [element(td, box(td, "thin", 30, 31, h=3))]
    raster = column_raster()
    p, positions = td.Table.load_from_metas(None, metas, raster[30:36, 20:120], 20, 30, 120, 36)
    assert type(p) is td.Paragraph and positions == [0] and p.text == "thin"
    t, positions = td.Table.load_from_metas(None, [], raster[30:36, 20:120], 20, 30, 120, 36)
    assert type(t) is td.Table and t.is_line and positions == []


def table_read_from_record(td):
    # The inner cell lies at (5, 5) of a table at (147, 50): on the page beside "f".
    built = td.Table(None, [td.TextLine([box(td, "T", 5, 5)], 0, 0, 20, 20)], 147, 50, 167, 70)
    return td.Table.load(td.Dict(built.json()))


def table_laid_out_on_its_grid(td):
    # One cell over the window at (147, 50); the character keeps its page position.
    t = td.Table(None, [], 147, 50, 167, 70)
    t.grid = np.zeros((20, 20), dtype=np.int64)
    t.add_edges()
    t.boxs = [box(td, "T", 152, 55)]
    t.layout()
    assert [(c.text, c.x, c.y) for c in t.cells] == [("T", 0, 0)]
    return t


@pytest.mark.parametrize("make_inner", [table_read_from_record, table_laid_out_on_its_grid],
                         ids=["record", "grid-layout"])
def test_absorbed_table_cells_are_placed_by_their_page_position(td, make_inner):
    inner = make_inner(td)
    metas = grid_block(td, [["a", "b", "c"], ["d", "e", "f"]]) + [inner]
    raster = column_raster([78, 138], rows=(30, 90))
    t, positions = td.Table.load_from_metas(None, metas, raster[30:90, 20:203], 20, 30, 203, 90)
    assert positions == [2, 1, 0]
    assert cell_texts(t) == [["a", "b", "c"], ["d", "e", "Tf"]]


def test_absorbed_line_like_table_keeps_its_page_coordinates(td):
    # A line-like table's rows are text lines on the page, not cells relative to the table:
    # its "L" at (80, 45) lies in the top row, right of the rule at x = 70.
    piece = box(td, "L", 80, 45, h=4)
    line_like = td.Table(None, [td.TextLine([piece], 80, 45, 84, 49)], 10, 44, 130, 50)
    raster = np.zeros((200, 300), dtype=np.int64)
    raster[50, 10:130] = 1
    raster[20:80, 70] = 1
    metas = [line_like, element(td, box(td, "p", 20, 60)), element(td, box(td, "q", 20, 25))]
    t, positions = td.Table.load_from_metas(None, metas, raster[20:80, 10:130], 10, 20, 130, 80)
    assert positions == [2, 1, 0]
    assert [[(c.text, c.row_span, c.col_span) for c in row.boxs] for row in t.lines] == [
        [("q", 1, 1), ("L", 1, 1)], [("p", 1, 1), ("", 1, 1)]]
    assert t.boxs == [] and t.lines[0].boxs[1].chars[0] is piece.chars[0]


def test_subclass_overrides_are_called_by_name(td):
    class Recording(td.Table):
        def __init__(self, *args):
            super().__init__(*args)
            self.calls = []

        def add_edges(self):
            self.calls.append(("add_edges", (self.x, self.y, self.r, self.b)))
            super().add_edges()

        def clip_edges(self):
            self.calls.append(("clip_edges", self.grid.shape))
            super().clip_edges()

        def layout(self):
            self.calls.append(("layout", sorted(b.text for b in self.boxs)))
            super().layout()

    # "WIDE" reaches far beyond the table: the base layout reached through the override
    # still sends it to the nearest cell.
    metas = grid_block(td, [["a", "b", "c"], ["d", "e", "f"]])
    metas.append(element(td, box(td, "g", 40, 70), box(td, "WIDE", 100, 40, w=60)))
    raster = column_raster([78, 138], rows=(30, 90))
    t, positions = Recording.load_from_metas(None, metas, raster[30:90, 20:203], 20, 30, 203, 90)
    assert type(t) is Recording and positions == [2, 1, 0]
    assert t.calls == [("add_edges", (20, 30, 203, 90)), ("clip_edges", (60, 183)),
                       ("layout", ["WIDE", "a", "b", "c", "d", "e", "f", "g"])]
    assert t.boxs == [] and "WIDE" in t.text
    # Outside load_from_metas a piece that no cell holds stays unplaced again.
    far = box(td, "far", 500, 500)
    t.boxs = [far]
    t.layout()
    assert t.boxs == [far] and "far" not in t.text


def test_subclass_layout_that_does_nothing_keeps_the_absorbed_text(td):
    class Idle(td.Table):
        def layout(self):
            pass

    metas = grid_block(td, [["a", "b", "c"]])
    raster = column_raster([78, 138], rows=(30, 50))
    p, positions = Idle.load_from_metas(None, metas, raster[30:55, 20:203], 20, 30, 203, 55)
    # No cell was laid out, so the absorbed lines stay in the paragraph returned.
    assert positions == [0] and type(p) is td.Paragraph
    assert p.lines == [metas[0].lines[0]] and p.text == "abc"


def test_called_on_line_builds_a_line(td):
    raster = column_raster()
    line, _ = td.Line.load_from_metas(None, [], raster[30:34, 20:120], 20, 30, 120, 34)
    assert type(line) is td.Line


@pytest.mark.parametrize("metas", [None, (), "abc"])
def test_meta_list_must_be_a_list(td, metas):
    raster = column_raster()
    with pytest.raises(TypeError):
        td.Table.load_from_metas(None, metas, raster[20:80, 20:120], 20, 20, 120, 80)


def test_window_must_be_an_array(td):
    with pytest.raises(TypeError):
        td.Table.load_from_metas(None, [], [[0, 1]], 20, 20, 120, 80)
