import numpy as np
import pandas as pd
import pytest


def cell(td, text, x=0, y=0, r=10, b=10, spans=(1, 1)):
    chars = [td.Char(c, x, y, r, b) for c in text]
    box = td.Box(chars, x, y, r, b)
    box.row_span, box.col_span = spans
    return box


def table(td, *rows, rect=(0, 0, 100, 40)):
    lines = [td.TextLine(list(cells), rect[0], rect[1] + 10 * i, rect[2], rect[1] + 10 * i + 10)
             for i, cells in enumerate(rows)]
    return td.Table(None, lines, *rect)


def test_html_of_one_row_of_two_cells(td):
    t = table(td, [cell(td, "a"), cell(td, "b", 10, 0, 20, 10)])
    assert t.html == ("<table>\n<tbody>" "<tr>\n" "<td" ">" "a" "</td>\n" "<td" ">" "b" "</td>\n"
                      "\n</tr>" "</tbody>\n</table>")


@pytest.mark.parametrize("spans, opening", [
    ((2, 3), "<td rowspan=2 colspan=3>"),
    ((1, 2), "<td colspan=2>"),
    ((4, 1), "<td rowspan=4>"),
    ((1, 1), "<td>"),
])
def test_html_spans(td, spans, opening):
    t = table(td, [cell(td, "x", spans=spans)])
    assert t.html == "<table>\n<tbody><tr>\n" + opening + "x</td>\n\n</tr></tbody>\n</table>"


def test_html_skips_covered_cells_but_keeps_their_row(td):
    t = table(td, [cell(td, "h", spans=(2, 1)), cell(td, "c")],
              [cell(td, "", spans=(0, 0)), cell(td, "", spans=(0, 0))])
    assert t.html == ("<table>\n<tbody><tr>\n<td rowspan=2>h</td>\n<td>c</td>\n\n</tr>"
                      "<tr>\n\n</tr></tbody>\n</table>")


def test_html_escapes_markup_characters_only(td):
    t = table(td, [cell(td, '<a & "b">\'表\''), cell(td, "\ud800&")])
    assert "<td>&lt;a &amp; \"b\"&gt;'表'</td>\n<td>\ud800&amp;</td>\n" in t.html


def test_line_record_and_html(td):
    line = td.Line(None, None, 0.5, 10, 500, 12.2)
    assert line.json() == {"x": 0, "y": 10, "r": 500, "b": 13, "type": "line", "rows": []}
    assert list(line.json()) == ["x", "y", "r", "b", "type", "rows"]
    assert line.html == "<table>\n<tbody></tbody>\n</table>"


def test_record_keys_rounding_and_rows(td):
    t = table(td, [cell(td, "ab"), cell(td, "", 10, 0, 20, 10, spans=(0, 0))],
              rect=(10.5, 20.2, 100.1, 50.9))
    rec = t.json()
    assert list(rec) == ["x", "y", "r", "b", "type", "rows"]
    assert (rec["x"], rec["y"], rec["r"], rec["b"], rec["type"]) == (10, 20, 101, 51, "table")
    (row,) = rec["rows"]
    assert list(row) == ["x", "y", "r", "b", "type", "boxs"]
    assert row["boxs"] == [
        {"x": 0, "y": 0, "r": 10, "b": 10, "str": "ab", "type": "box"},
        {"x": 10, "y": 0, "r": 20, "b": 10, "str": "", "type": "box", "row_span": 0,
         "col_span": 0},
    ]


def test_record_reads_text_of_a_table_built_without_rows(td):
    t = td.Table(None, [], 0, 0, 50, 50)
    t.lines = [td.TextLine([cell(td, "q")], 0, 0, 50, 10)]
    assert t.chars == []
    t.json()
    assert [c.str for c in t.chars] == ["q"]


def test_record_read_back_and_written_again(td):
    t = table(td, [cell(td, "h<", spans=(1, 2)), cell(td, "", 10, 0, 20, 10, spans=(0, 0))],
              [cell(td, "a", 0, 10, 10, 20), cell(td, "b", 10, 10, 20, 20)])
    t.rows, t.cols = 7, 9
    rec = t.json()
    back = td.Table.load(td.Dict(rec))
    assert type(back) is td.Table and back.page is None
    assert back.json() == rec and back.html == t.html
    assert (back.rows, back.cols) == (2, 2)
    assert back.grid is None and back.binary is None and back.boxs == []
    assert [[(c.text, c.row_span, c.col_span) for c in row.boxs] for row in back.lines] == [
        [("h<", 1, 2), ("", 0, 0)], [("a", 1, 1), ("b", 1, 1)]]
    assert all(ch.font is None for ch in back.chars)


def test_line_load_drops_rows(td):
    rec = table(td, [cell(td, "a")]).json()
    rec["type"] = "line"
    line = td.Line.load(td.Dict(rec))
    assert type(line) is td.Line and line.lines == [] and line.rows == 0
    assert line.json()["rows"] == []


@pytest.mark.parametrize("drop, error", [("rows", TypeError), ("x", TypeError)])
def test_load_needs_rows_and_coordinates(td, drop, error):
    rec = table(td, [cell(td, "a")]).json()
    del rec[drop]
    with pytest.raises(error):
        td.Table.load(td.Dict(rec))


def test_matrix_of_cell_texts(td):
    t = table(td, [cell(td, "a"), cell(td, "", spans=(0, 0))], [cell(td, "b"), cell(td, "c")])
    m = t.matrix
    assert isinstance(m, pd.DataFrame)
    assert m.values.tolist() == [["a", ""], ["b", "c"]]
    assert list(m.index) == [0, 1] and list(m.columns) == [0, 1]
    assert np.asarray(m).shape == (2, 2)
