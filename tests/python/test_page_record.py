import json

import pytest

ELEMENT_CLASSES = ["Paragraph", "Title", "Graph", "Header", "Footer", "Catelog", "Table", "Line"]


def element_record(kind, text="1.2 Scope"):
    rec = {"x": 10, "y": 20, "r": 110, "b": 40}
    if kind in ("table", "line"):
        rec["type"] = kind
        cells = [{"x": 0, "y": 0, "r": 50, "b": 10, "str": "c1", "type": "box"},
                 {"x": 50, "y": 0, "r": 100, "b": 10, "str": "c2", "type": "box"}]
        rec["rows"] = [] if kind == "line" else [
            {"x": 10, "y": 20, "r": 110, "b": 30, "type": "textline", "boxs": cells}]
    else:
        rec.update({"str": text, "type": kind})
    return rec


def page_record(*elements, **fields):
    rec = {"x": 0, "y": 842, "r": 595, "b": 1684, "type": "page", "scale": 1, "index": 1,
           "rotate": 90, "meta_list": list(elements)}
    rec.update(fields)
    return rec


def load(td, rec):
    return td.Page.load(td.Dict(rec))


def test_record_keys_in_order_and_rounding(td):
    page = td.Page(None, 4, 0.4, 0.6, 595.2, 841.9)
    page.scale, page.rotate = 2.5, 270
    rec = page.json()
    assert list(rec) == ["x", "y", "r", "b", "type", "scale", "index", "rotate", "meta_list"]
    assert rec == {"x": 0, "y": 0, "r": 596, "b": 842, "type": "page", "scale": 2.5,
                   "index": 4, "rotate": 270, "meta_list": []}
    back = load(td, rec)
    assert (back.x, back.y, back.r, back.b) == (0.0, 0.0, 596.0, 842.0)
    assert (back.index, back.scale, back.rotate, back.meta_list) == (4, 2.5, 270, [])
    assert back.doc is None and back.own is None and back.is_ocr is False
    assert back.grid is None and back.binary is None


def test_every_element_kind_read_back_and_written_again(td):
    rec = page_record(*(element_record(name.lower()) for name in ELEMENT_CLASSES))
    page = load(td, rec)
    assert [type(e) for e in page.meta_list] == [getattr(td, n) for n in ELEMENT_CLASSES]
    assert all(e.page is None for e in page.meta_list)
    assert page.meta_list[1].level == 2  # a title's level is worked out from its text
    assert page.meta_list[6].rows == 1 and page.meta_list[7].lines == []
    written = page.json()
    assert written == rec
    # Through JSON text and back, every kind comes out the same again.
    assert load(td, json.loads(json.dumps(written))).json() == rec


def test_record_of_analysed_elements(td):
    # Elements built directly, not from records: the record carries their texts and kinds.
    chars = [td.Char(c, 10 + i, 10, 11 + i, 20) for i, c in enumerate("ab")]
    line = td.TextLine([td.Box(chars, 10, 10, 12, 20)], 10, 10, 12, 20)
    page = td.Page(None, 0, 0, 0, 100, 100)
    page.meta_list = [td.Paragraph(page, [line], 10, 10, 12, 20), td.Line(page, [], 5, 50, 90, 52)]
    page.meta_list[0].chars = []  # refilled from its lines when the record reads its text
    rec = page.json()
    assert [e["type"] for e in rec["meta_list"]] == ["paragraph", "line"]
    assert rec["meta_list"][0]["str"] == "ab" and len(page.meta_list[0].chars) == 2
    assert load(td, rec).json() == rec


@pytest.mark.parametrize("stored, kind", [("Title", "Title"), ("LINE", "Line"),
                                          ("TABLE", "Table"), ("Paragraph", "Paragraph")])
def test_type_ignores_letter_case(td, stored, kind):
    rec = element_record(kind.lower())
    rec["type"] = stored
    assert type(load(td, page_record(rec)).meta_list[0]) is getattr(td, kind)


def test_record_without_type_is_a_paragraph(td):
    page = load(td, page_record({"x": 10, "y": 20, "r": 110, "b": 40, "str": "abc"}))
    assert type(page.meta_list[0]) is td.Paragraph and page.meta_list[0].text == "abc"


@pytest.mark.parametrize("stored", ["textline", "box", "page", "baseelement", "", None, 3])
def test_unknown_type_is_a_load_error(td, stored):
    rec = element_record("paragraph")
    rec["type"] = stored
    with pytest.raises(ValueError) as info:
        load(td, page_record(element_record("title"), rec))
    assert repr(stored) in str(info.value)


@pytest.mark.parametrize("drop, error", [("meta_list", TypeError), ("x", TypeError),
                                         ("b", TypeError)])
def test_missing_fields_that_fail(td, drop, error):
    rec = page_record()
    del rec[drop]
    with pytest.raises(error):
        load(td, rec)


def test_missing_fields_that_read_as_none(td):
    rec = page_record()
    for key in ("index", "scale", "rotate"):
        del rec[key]
    page = load(td, rec)
    assert (page.index, page.scale, page.rotate) == (None, None, None)


def test_plain_mapping_is_not_a_record(td):
    with pytest.raises(AttributeError):
        td.Page.load(page_record())


def test_load_builds_the_calling_class(td):
    class MyPage(td.Page):
        pass

    assert type(MyPage.load(td.Dict(page_record()))) is MyPage


def test_element_load_error_propagates(td):
    rec = element_record("table")
    del rec["rows"]
    with pytest.raises(TypeError):
        load(td, page_record(rec))


def test_json_takes_the_page_by_keyword_too(td):
    page = td.Page(None, 2, 0, 0, 10, 10)
    assert td.Page.json(self=page) == page.json()
    with pytest.raises(TypeError):
        td.Page.json(page, page)
