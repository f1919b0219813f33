import pytest


@pytest.fixture
def piece(td):
    def make(text, x=0, y=0, step=10):
        chars = [td.Char(c, x + i * step, y, x + (i + 1) * step, y + 10) for i, c in enumerate(text)]
        return td.Box(chars, x, y, x + step * len(text), y + 10)

    return make


def test_chars_are_the_pieces_chars_in_order_and_shared(td, piece):
    a, b = piece("ab"), piece("cd", x=30)
    pieces = [a, b]
    line = td.TextLine(pieces)
    assert line.boxs is pieces
    assert line.text == "abcd"
    assert [id(c) for c in line.chars] == [id(c) for c in a.chars + b.chars]
    assert line.chars is not a.chars


def test_rectangle_from_coordinates_is_float(td, piece):
    line = td.TextLine([piece("ab")], 1, 2, 3, 4, 99)
    assert (line.x, line.y, line.r, line.b) == (1.0, 2.0, 3.0, 4.0)
    assert all(isinstance(v, float) for v in (line.x, line.y, line.r, line.b))


def test_rectangle_from_chars_rounds_outwards_to_integers(td):
    chars = [td.Char("a", 10.2, 5.5, 20.0, 12.1), td.Char("b", 20.0, 6.0, 30.7, 11.0)]
    line = td.TextLine([td.Box(chars)])
    assert (line.x, line.y, line.r, line.b) == (10, 5, 31, 13)
    assert all(isinstance(v, int) for v in (line.x, line.y, line.r, line.b))


def test_empty_line(td):
    line = td.TextLine([])
    assert line.chars == [] and line.text == ""
    assert (line.x, line.y, line.r, line.b) == (0, 0, 0, 0)
    assert line.json()["boxs"] == []


def test_fresh_follows_pieces_but_keeps_rectangle(td, piece):
    line = td.TextLine([piece("ab")], 0, 0, 20, 10)
    extra = piece("cd", x=100)
    line.boxs.append(extra)
    assert line.text == "ab"
    assert line.fresh() is None
    assert line.text == "abcd"
    assert line.chars[-1] is extra.chars[-1]
    assert (line.x, line.y, line.r, line.b) == (0.0, 0.0, 20.0, 10.0)


@pytest.mark.parametrize(
    "boxs, error",
    [(None, TypeError), (5, TypeError), ([object()], AttributeError)],
)
def test_constructor_rejects_bad_pieces(td, boxs, error):
    with pytest.raises(error):
        td.TextLine(boxs)


def test_coordinates_are_positional_only(td):
    with pytest.raises(TypeError):
        td.TextLine([], x=1)


def test_equality_and_hash_by_text(td, piece):
    a = td.TextLine([piece("ab")], 0, 0, 10, 10)
    b = td.TextLine([piece("ab", x=500)], 500, 300, 600, 310)
    c = td.TextLine([piece("ac")], 0, 0, 10, 10)
    assert a == b and hash(a) == hash(b) == hash("ab")
    assert a != c
    assert len({a, b, c}) == 2
    assert a == piece("ab", x=77)  # any object with the same text
    with pytest.raises(AttributeError):
        a == object()


def test_reading_order(td):
    lines = [td.TextLine([], 50, 10, 60, 20), td.TextLine([], 20, 10, 30, 20),
             td.TextLine([], 0, 9.5, 10, 20)]
    assert [(l.x, l.y) for l in sorted(lines)] == [(0, 9.5), (20, 10), (50, 10)]
    a, b = lines[1], lines[0]
    assert a.__cmp__(b) == -30 and b.__cmp__(a) == 30
    assert lines[2].__cmp__(a) == -0.5
    with pytest.raises(AttributeError):
        a < object()


def test_record_keys_in_order(td, piece):
    line = td.TextLine([piece("ab", x=1.5, y=2.5)], 1.5, 2.5, 20.2, 12.7)
    rec = line.json()
    assert list(rec) == ["x", "y", "r", "b", "type", "boxs"]
    assert rec["x"] == 1 and rec["y"] == 2 and rec["r"] == 21 and rec["b"] == 13
    assert rec["type"] == "textline"
    assert list(rec["boxs"][0]) == ["x", "y", "r", "b", "str", "type"]
    assert rec["boxs"][0]["str"] == "ab" and rec["boxs"][0]["type"] == "box"


@pytest.mark.parametrize(
    "spans, written",
    [((1, 1), None), ((0, 0), (0, 0)), ((2, 1), (2, 1)), ((1, 2), (1, 2)), ((2, 2), (2, 2))],
)
def test_piece_spans_written_unless_both_one(td, piece, spans, written):
    p = piece("x")
    p.row_span, p.col_span = spans
    rec = td.TextLine([p]).json()["boxs"][0]
    if written is None:
        assert "row_span" not in rec and "col_span" not in rec
    else:
        assert list(rec)[-2:] == ["row_span", "col_span"]
        assert (rec["row_span"], rec["col_span"]) == written


def test_record_round_trip(td, piece):
    a, b = piece("ab"), piece("中文", x=40)
    b.row_span, b.col_span = 2, 1
    line = td.TextLine([a, b], 0, 0, 60, 10)
    back = td.TextLine.load(td.Dict(line.json()))
    assert type(back) is td.TextLine
    assert [p.text for p in back.boxs] == ["ab", "中文"]
    assert [(p.row_span, p.col_span) for p in back.boxs] == [(1, 1), (2, 1)]
    assert back.text == "ab中文"
    assert (back.x, back.y, back.r, back.b) == (0.0, 0.0, 60.0, 10.0)


def test_load_builds_the_called_class(td):
    class MyLine(td.TextLine):
        pass

    rec = {"x": 0, "y": 0, "r": 1, "b": 1, "type": "textline",
           "boxs": [{"x": 0, "y": 0, "r": 1, "b": 1, "str": "q", "type": "box"}]}
    back = MyLine.load(td.Dict(rec))
    assert type(back) is MyLine
    assert back.boxs[0].row_span == 1 and back.boxs[0].col_span == 1


@pytest.mark.parametrize("missing", ["boxs", "x", "b"])
def test_load_of_incomplete_record_fails(td, missing):
    rec = {"x": 0, "y": 0, "r": 1, "b": 1, "type": "textline", "boxs": []}
    del rec[missing]
    with pytest.raises(TypeError):
        td.TextLine.load(td.Dict(rec))


def test_spanned_piece_record_of_another_mapping_keeps_its_keys(td):
    import types

    class Piece(td.Box):
        def json(self):
            return types.MappingProxyType({"x": 0, "str": "ab", "type": "piece"})

    p = Piece([td.Char("a", 0, 0, 1, 1), td.Char("b", 1, 0, 2, 1)])
    p.row_span = 2
    rec = td.TextLine([p]).json()["boxs"][0]
    assert rec == {"x": 0, "str": "ab", "type": "piece", "row_span": 2, "col_span": 1}
    assert list(rec) == ["x", "str", "type", "row_span", "col_span"]
