"""The Dict record and the Serializable base."""
import hashlib

import pytest


@pytest.mark.parametrize("args", [(), (None,), ({},)])
def test_empty_records(td, args):
    j = td.Dict(*args)
    assert isinstance(j, dict) and len(j) == 0
    assert j.x is None and j.anything is None
    assert hasattr(j, "whatever")


def test_nested_mappings_become_new_records_lists_stay(td):
    inner = {"c": 3}
    boxes = [{"x": 1}]
    source = {"a": {"b": inner}, "boxs": boxes, "n": None}
    j = td.Dict(source)
    assert j.a.b.c == 3
    assert type(j.a) is td.Dict and type(j.a.b) is td.Dict
    assert j.a.b is not inner
    assert j.boxs is boxes and type(j.boxs[0]) is dict
    with pytest.raises(AttributeError):
        j.boxs[0].x
    assert j.n is None
    assert source == {"a": {"b": inner}, "boxs": boxes, "n": None}
    assert list(j) == ["a", "boxs", "n"]


def test_mapping_operations_win_over_entries(td):
    j = td.Dict({"items": 5, "x": 1})
    assert callable(j.items) and j["items"] == 5
    j.x = 2
    assert j.x == 2 and j["x"] == 1
    with pytest.raises(KeyError):
        j["missing"]
    assert j.get("missing") is None


def test_dict_subclass_values_converted_and_false_sources(td):
    j = td.Dict({"a": td.Dict({"b": 1})})
    assert type(j.a) is td.Dict and j.a.b == 1
    with pytest.raises(AttributeError):
        td.Dict([1, 2])
    with pytest.raises(TypeError):
        td.Dict({}, 1)


@pytest.mark.parametrize("cls, name", [("Box", "box"), ("Char", "char"), ("Serializable", "serializable")])
def test_type_is_lower_class_name(td, cls, name):
    obj = getattr(td, cls)([]) if cls == "Box" else getattr(td, cls)()
    assert obj.type == name


def test_type_of_subclass(td):
    class MyBox(td.Box):
        pass

    assert MyBox([]).type == "mybox"
    assert MyBox([]).json()["type"] == "mybox"


@pytest.mark.parametrize("text", ["", "é", "中文", "abc"])
def test_md5(td, text):
    assert td.Serializable.md5(text) == hashlib.md5(text.encode("utf-8")).hexdigest()


@pytest.mark.parametrize(
    "value, error, message",
    [
        (b"abc", TypeError, "Argument 'string' has incorrect type (expected str, got bytes)"),
        (None, AttributeError, "encode"),
        ("\ud800", UnicodeEncodeError, "surrogate"),
    ],
)
def test_md5_errors(td, value, error, message):
    with pytest.raises(error, match=message.replace("(", r"\(").replace(")", r"\)")):
        td.Serializable.md5(value)


def test_load_json(td, tmp_path):
    path = tmp_path / "doc.json"
    path.write_text('{"pages": [], "metadata": {"name": "测试"}}', encoding="utf-8")
    value = td.Serializable.load_json(str(path))
    assert value == {"pages": [], "metadata": {"name": "测试"}}
    assert type(value) is dict
    path.write_text("[1, 2.5, null, true]", encoding="utf-8")
    assert td.Serializable.load_json(json_file=str(path)) == [1, 2.5, None, True]


def test_load_json_errors(td, tmp_path):
    import json

    bom = tmp_path / "bom.json"
    bom.write_bytes(b"\xef\xbb\xbf{}")
    with pytest.raises(json.JSONDecodeError):
        td.Serializable.load_json(str(bom))
    latin = tmp_path / "latin.json"
    latin.write_bytes(b'"\xe9"')
    with pytest.raises(UnicodeDecodeError):
        td.Serializable.load_json(str(latin))
    with pytest.raises(FileNotFoundError):
        td.Serializable.load_json(str(tmp_path / "missing.json"))
    with pytest.raises(TypeError, match="Argument 'json_file' has incorrect type"):
        td.Serializable.load_json(str(bom).encode())
    with pytest.raises(TypeError):
        td.Serializable.load_json(None)


def test_cat_binary_shows_the_raster(td, monkeypatch):
    import matplotlib.pyplot as plt
    import numpy as np

    shown = []
    monkeypatch.setattr(plt, "imshow", lambda image: shown.append(("imshow", image)))
    monkeypatch.setattr(plt, "show", lambda: shown.append(("show", None)))
    raster = np.eye(3, dtype=np.int64)
    assert td.Box([]).cat_binary(raster) is None
    assert shown[0][0] == "imshow" and shown[0][1] is raster and shown[1][0] == "show"


def test_string_form_is_text(td):
    assert str(td.Box([td.Char("a"), td.Char("b")])) == "ab"


def test_getattr_by_keyword(td):
    assert td.Dict({"x": 1}).__getattr__(name="x") == 1
    assert td.Dict({}).__getattr__("missing") is None


def test_pairs_may_be_any_two_item_sequence(td):
    class Source:
        def items(self):
            return [["k", {"a": 1}], ("n", 2)]

    j = td.Dict(Source())
    assert j.k.a == 1 and j.n == 2

    class Broken:
        def items(self):
            return [("k", 1, 2)]

    with pytest.raises(ValueError):
        td.Dict(Broken())
