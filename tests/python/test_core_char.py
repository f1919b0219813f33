"""Char, the box record and the PDF-span reader."""
import json

import pytest


def edges(box):
    return [(type(v).__name__, v) for v in (box.x, box.y, box.r, box.b)]


@pytest.mark.parametrize(
    "args, expected",
    [
        ((), [("int", 0)] * 4),
        ((1, 2, 3), [("int", 0)] * 4),
        ((1, 2, 3, 4, 5), [("float", 1.0), ("float", 2.0), ("float", 3.0), ("float", 4.0)]),
    ],
)
def test_char_constructor(td, args, expected):
    ch = td.Char("A", *args)
    assert edges(ch) == expected
    assert (ch.font, ch.color, ch.chars, ch.str, ch.text) == (None, 0, [], "A", "A")
    assert (ch.row_span, ch.col_span) == (1, 1)


def test_char_value_forms(td):
    assert td.Char().str == ""
    assert td.Char(value="x").str == "x"
    assert td.Char(None).str is None
    with pytest.raises(TypeError, match=r"^Argument 'value' has incorrect type \(expected str, got int\)$"):
        td.Char(5)
    ch = td.Char("a")
    ch.extra = 1  # slots restrict nothing
    assert ch.extra == 1


def test_char_equality(td):
    a = td.Char("a", 1, 2, 3, 4)
    assert a == td.Char("a", 1, 2, 3, 4)
    assert a != td.Char("b", 1, 2, 3, 4)
    assert a != td.Char("a", 1, 2, 3, 5)
    with pytest.raises(AttributeError):
        a == None  # noqa: E711
    with pytest.raises(AttributeError):
        td.Box([], 1, 2, 3, 4) == a
    with pytest.raises(TypeError):
        {a}
    with pytest.raises(TypeError):
        hash(a)


def test_char_string_form(td):
    ch = td.Char("A", 10.2, 20.5, 21.7, 32.0)
    assert str(ch) == '{"x": 10, "y": 20, "r": 22, "b": 32, "str": "A", "type": "char"}'
    assert str(td.Char("中", 0, 0, 1, 1)) == '{"x": 0, "y": 0, "r": 1, "b": 1, "str": "中", "type": "char"}'
    assert json.loads(str(td.Char('"\\', 0, 0, 1, 1)))["str"] == '"\\'


def test_box_record(td):
    box = td.Box([td.Char("a"), td.Char("b")], 10.2, 20.7, 30.1, 40.0)
    record = box.json()
    assert record == {"x": 10, "y": 20, "r": 31, "b": 40, "str": "ab", "type": "box"}
    assert list(record) == ["x", "y", "r", "b", "str", "type"]
    assert box.json() is not record
    neg = td.Box([], -0.5, 0, -0.5, 0).json()
    assert (neg["x"], neg["r"]) == (-1, 0)


@pytest.mark.parametrize(
    "record, spans",
    [
        ({"x": 5, "y": 6, "r": 50, "b": 20, "str": "ab"}, (1, 1)),
        ({"x": 5, "y": 6, "r": 50, "b": 20, "str": "ab", "row_span": 2, "col_span": 1}, (2, 1)),
        ({"x": 5, "y": 6, "r": 50, "b": 20, "str": "", "row_span": 0, "col_span": 0}, (0, 0)),
        ({"x": 5, "y": 6, "r": 50, "b": 20, "str": "ab", "row_span": None}, (1, 1)),
    ],
)
def test_box_load(td, record, spans):
    box = td.Box.load(td.Dict(record))
    assert type(box) is td.Box
    assert edges(box) == [("float", 5.0), ("float", 6.0), ("float", 50.0), ("float", 20.0)]
    assert (box.row_span, box.col_span) == spans
    assert box.color == 0
    assert [edges(ch) for ch in box.chars] == [[("float", 5.0), ("float", 6.0), ("float", 15.0), ("float", 16.0)]] * len(record["str"])
    assert all(ch.font is None and ch.color == 0 for ch in box.chars)
    again = box.json()
    assert again == {k: record[k] for k in ("x", "y", "r", "b", "str")} | {"type": "box"}


def test_load_builds_the_calling_class(td):
    class MyBox(td.Box):
        pass

    assert type(MyBox.load(td.Dict({"x": 0, "y": 0, "r": 1, "b": 1, "str": "a"}))) is MyBox


@pytest.mark.parametrize(
    "record, error",
    [
        ({"x": 0, "y": 0, "r": 1, "b": 1}, TypeError),
        ({"y": 0, "r": 1, "b": 1, "str": "a"}, TypeError),
        ({"x": 0, "y": 0, "b": 1, "str": ""}, TypeError),
    ],
)
def test_box_load_errors(td, record, error):
    with pytest.raises(error):
        td.Box.load(td.Dict(record))


SPAN = {
    "bbox": (10.0, 20.0, 40.0, 32.0),
    "font": "SimSun-Bold",
    "color": 0xFF0000,
    "size": 12,
    "chars": [
        {"c": "中", "bbox": (10.0, 20.0, 20.0, 32.0), "origin": (0, 0)},
        {"c": "文", "bbox": (20.0, 20.5, 30.0, 32.0)},
        {"c": "A", "bbox": (30.0, 21.0, 38.0, 31.0)},
    ],
}


def test_load_span(td):
    box = td.Box.load_span(SPAN)
    assert type(box) is td.Box
    assert edges(box) == [("float", 10.0), ("float", 20.0), ("float", 40.0), ("float", 32.0)]
    assert box.color == 0xFF0000 and box.text == "中文A"
    assert [ch.str for ch in box.chars] == ["中", "文", "A"]
    assert all(ch.font == "SimSun-Bold" and ch.color == 0xFF0000 for ch in box.chars)
    assert edges(box.chars[1]) == [("float", 20.0), ("float", 20.5), ("float", 30.0), ("float", 32.0)]


def test_load_span_empty_chars(td):
    box = td.Box.load_span({"bbox": (1, 2, 3, 4), "color": 7, "chars": []})
    assert box.chars == [] and box.color == 7 and box.rect == (1, 2, 3, 4)


@pytest.mark.parametrize(
    "span, error",
    [
        (None, TypeError),
        ({"bbox": (0, 0, 1, 1), "chars": []}, KeyError),
        ({"color": 0, "chars": []}, KeyError),
        ({"color": 0, "font": "f", "bbox": (0, 0, 1, 1), "chars": [{"c": 5, "bbox": (0, 0, 1, 1)}]}, TypeError),
    ],
)
def test_load_span_errors(td, span, error):
    with pytest.raises(error):
        td.Box.load_span(span)


def test_load_span_refuses_records(td):
    with pytest.raises(TypeError, match=r"^Argument 'span' has incorrect type \(expected dict, got Dict\)$"):
        td.Box.load_span(td.Dict(SPAN))


def test_spans_of_a_real_pdf(td):
    import pymupdf

    doc = pymupdf.open()
    page = doc.new_page()
    page.insert_text((72, 72), "Hi 中", fontname="china-s", fontsize=12, color=(0, 0, 1))
    spans = [s for b in page.get_text("rawdict")["blocks"] for l in b["lines"] for s in l["spans"]]
    boxes = [td.Box.load_span(s) for s in spans]
    assert "".join(b.text for b in boxes) == "Hi 中"
    assert all(b.color == 0x0000FF for b in boxes)
    assert all(ch.font for b in boxes for ch in b.chars)


@pytest.mark.parametrize(
    "span, missing",
    [
        ({"color": 0, "bbox": (1, 2, 3, 4), "chars": [{"bbox": (1, 2, 3, 4)}]}, "c"),
        ({"color": 0, "font": "f", "bbox": (1, 2, 3, 4), "chars": [{"c": "a"}]}, "bbox"),
        ({"color": 0, "bbox": (1, 2, 3, 4), "chars": [{"c": "a", "bbox": (1, 2, 3, 4)}]}, "font"),
    ],
)
def test_load_span_reads_keys_in_order(td, span, missing):
    with pytest.raises(KeyError, match=missing):
        td.Box.load_span(span)
