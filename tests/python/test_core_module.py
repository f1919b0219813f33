"""Importing the module: outside libraries, the optional OCR engine, the class tree."""
import os
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest

CLASS_ORDER = [
    ("Dict", "dict"),
    ("utils", "object"),
    ("Serializable", None),
    ("Box", "Serializable"),
    ("BaseElement", "Box"),
    ("Char", "Box"),
    ("TextLine", "Box"),
    ("Table", "BaseElement"),
    ("Line", "Table"),
    ("Title", "BaseElement"),
    ("Paragraph", "BaseElement"),
    ("Header", "BaseElement"),
    ("Footer", "BaseElement"),
    ("Catelog", "BaseElement"),
    ("Graph", "BaseElement"),
    ("Page", "Box"),
    ("Document", "Document"),
    ("ImageLayout", "Serializable"),
]


def run_python(code, tmp_path, modules=None):
    """Runs `code` in a fresh interpreter; `modules` maps a package name to its __init__ text,
    placed ahead of everything else on the path."""
    env = dict(os.environ)
    if modules:
        for name, source in modules.items():
            pkg = tmp_path / name
            pkg.mkdir()
            (pkg / "__init__.py").write_text(textwrap.dedent(source))
        env["PYTHONPATH"] = os.pathsep.join(filter(None, [str(tmp_path), env.get("PYTHONPATH")]))
    return subprocess.run(
        [sys.executable, "-c", textwrap.dedent(code)],
        capture_output=True,
        text=True,
        env=env,
        cwd=tmp_path,
        timeout=300,
    )


def test_import_without_ocr_prints_one_line_once(tmp_path):
    result = run_python(
        """
        import sys
        sys.modules["paddleocr"] = None  # no OCR package, whatever the machine has
        import tessarik.document as td
        import tessarik.document
        import importlib
        assert td.ocr_engine is None
        assert not hasattr(td, "PaddleOCR")
        """,
        tmp_path,
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout == "please install paddleocr\n"
    assert result.stderr == ""


FAKE_OCR = """
    {version}
    calls = []
    class PaddleOCR:
        def __init__(self, *args, **kwargs):
            calls.append((args, kwargs))
            {body}
        def ocr(self, image):
            return []
"""


EARLY_SETTINGS = {"use_angle_cls": True, "lang": "ch"}
# From 3.0 on the angle classification has its new name, and the engine must not straighten
# the page before reading it: its boxes would not be in pixels of the image passed.
SETTINGS_3 = {"use_textline_orientation": True, "use_doc_orientation_classify": False,
              "use_doc_unwarping": False, "lang": "ch"}


@pytest.mark.parametrize(
    "version, settings",
    [("", EARLY_SETTINGS), ("__version__ = '2.10.0'", EARLY_SETTINGS),
     ("__version__ = '3.0.0'", SETTINGS_3), ("__version__ = '3.7.1'", SETTINGS_3)],
)
@pytest.mark.parametrize(
    "body, stdout, engine_created",
    [
        ("pass", "", True),
        ("raise RuntimeError('models missing')", "please install paddleocr\n", False),
    ],
)
def test_ocr_engine_set_up(tmp_path, body, stdout, engine_created, version, settings):
    result = run_python(
        """
        import paddleocr
        import tessarik.document as td
        assert td.PaddleOCR is paddleocr.PaddleOCR
        print(repr(paddleocr.calls), type(td.ocr_engine).__name__)
        import tessarik.document
        print(len(paddleocr.calls))
        """,
        tmp_path,
        modules={"paddleocr": FAKE_OCR.format(body=body, version=version)},
    )
    assert result.returncode == 0, result.stderr
    engine = "PaddleOCR" if engine_created else "NoneType"
    expected_call = repr([((), settings)])
    assert result.stdout == f"{stdout}{expected_call} {engine}\n1\n"


@pytest.mark.parametrize("error", ["KeyboardInterrupt", "SystemExit(3)"])
def test_interrupt_while_creating_engine_ends_import_as_itself(tmp_path, error):
    # A caller's ImportError fallback must not swallow Ctrl-C or an exit request.
    result = run_python(
        """
        try:
            import tessarik.document
        except ImportError as e:
            print("ImportError", repr(e.__cause__))
        except BaseException as e:
            print("raised", type(e).__name__)
        """,
        tmp_path,
        modules={"paddleocr": FAKE_OCR.format(body=f"raise {error}", version="")},
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout == f"raised {error.split('(')[0]}\n"


def test_ordinary_set_up_error_is_still_an_import_error(tmp_path):
    result = run_python(
        """
        try:
            import tessarik.document
        except ImportError as e:
            print("ImportError", type(e.__cause__).__name__)
        """,
        tmp_path,
        modules={"docx": "raise ValueError('broken docx')"},
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout == "ImportError ValueError\n"


def test_import_from_the_repository_root(td):
    # The source tree must not hide the built package from a script run at the root.
    root = Path(__file__).resolve().parents[2]
    result = subprocess.run(
        [sys.executable, "-c", "import tessarik.document as td; print(td.__file__)"],
        capture_output=True,
        text=True,
        cwd=root,
        timeout=300,
    )
    assert result.returncode == 0, result.stderr
    assert Path(result.stdout.splitlines()[-1]) == Path(td.__file__)


def test_missing_required_library_fails_before_ocr(tmp_path):
    result = run_python(
        "import tessarik.document",
        tmp_path,
        modules={"docx": "raise ImportError('No module named docx')"},
    )
    assert result.returncode != 0
    assert "No module named docx" in result.stderr
    assert result.stdout == ""


def test_bound_names(td):
    import abc
    import io
    import json

    import cv2
    import docx
    import matplotlib.pyplot
    import numpy
    import pandas
    import PIL.Image
    import pymupdf
    from skimage import morphology

    assert td.fitz is pymupdf
    assert td.np is numpy and td.pd is pandas and td.cv2 is cv2
    assert td.json is json and td.abc is abc
    assert td.BytesIO is io.BytesIO
    assert td.morphology is morphology
    assert td.plt is matplotlib.pyplot
    assert td.DocxDocument is docx.Document
    assert td.PIL.Image is PIL.Image
    assert callable(td.qn) and td.Pt(1) == docx.shared.Pt(1)


def test_classes_in_order_with_bases(td):
    import pymupdf

    names = [name for name, _ in CLASS_ORDER]
    for name, base in CLASS_ORDER:
        cls = getattr(td, name)
        assert cls.__module__ == "tessarik.document"
        if name == "Document":
            assert cls.__bases__ == (pymupdf.Document,)
        elif base == "dict":
            assert cls.__bases__ == (dict,)
        elif base is not None and base != "object":
            assert cls.__bases__[0] is getattr(td, base), name
    # Every class is created after the one it names as its base.
    for name, base in CLASS_ORDER:
        if base in names and name != "Document":
            assert names.index(base) < names.index(name)


def test_class_attributes(td):
    import abc

    assert td.Serializable.__metaclass__ is abc.ABCMeta
    assert td.Box.__div__ is td.Box.__truediv__
    assert td.Char.__slots__ == ("x", "y", "r", "b", "font", "color", "str")
    assert td.Char.__hash__ is None
    assert td.Box.__hash__ is not None


def test_abstract_markers_are_not_enforced(td):
    s = td.Serializable()
    assert s.json() is None and s.text is None and td.Serializable.load(None) is None
    assert s.type == "serializable"
    import numpy as np

    layout = td.ImageLayout(None, np.full((30, 30, 3), 255, np.uint8))
    assert layout.json() is None and layout.text is None
    with pytest.raises(TypeError):
        str(s)


def test_import_leaves_warning_filters_alone(tmp_path):
    result = run_python(
        """
        import warnings
        import pymupdf, cv2, PIL.Image, numpy, pandas, skimage.morphology, matplotlib.pyplot, docx
        before = list(warnings.filters)
        import tessarik.document
        assert warnings.filters == before
        """,
        tmp_path,
    )
    assert result.returncode == 0, result.stderr
    assert result.stderr == ""


@pytest.mark.parametrize(
    "call",
    [
        lambda td: td.Graph.save(td.Paragraph(None, []), "x.png"),
        lambda td: td.TextLine.json(td.Box([])),
        lambda td: td.Page.getText(td.Box([])),
    ],
)
def test_member_called_on_wrong_class_is_a_type_error(td, call):
    with pytest.raises(TypeError):
        call(td)


LAYOUT_CLASSES = [name for name, _ in CLASS_ORDER if name not in ("Dict", "utils", "Document")]


@pytest.mark.parametrize("name", LAYOUT_CLASSES)
def test_objects_are_made_only_by_calling_the_class(td, name):
    cls = getattr(td, name)
    with pytest.raises(TypeError, match="made by calling the class"):
        cls.__new__(cls)


def test_subclass_new_may_call_the_base_new(td):
    class Sub(td.Box):
        def __new__(cls, *args):
            return super().__new__(cls)

    box = Sub([], 1, 2, 3, 4)
    assert type(box) is Sub and box.x == 1.0


@pytest.mark.parametrize(
    "cls, method, make",
    [
        ("Box", "json", lambda td: td.Box([], 0, 0, 10, 10)),
        ("TextLine", "json", lambda td: td.TextLine([], 0, 0, 10, 10)),
        ("TextLine", "fresh", lambda td: td.TextLine([], 0, 0, 10, 10)),
        ("Paragraph", "layout", lambda td: td.Paragraph(None, [], 0, 0, 10, 10)),
        ("Graph", "get_pixmap", lambda td: td.Graph(None, [], 0, 0, 10, 10)),
        ("Table", "json", lambda td: td.Table(None, [], 0, 0, 10, 10)),
        ("Table", "clip_edges", lambda td: td.Table(None, [], 0, 0, 10, 10)),
        ("Page", "fresh", lambda td: td.Page(None, 0, 0, 0, 10, 10)),
        ("Page", "json", lambda td: td.Page(None, 0, 0, 0, 10, 10)),
    ],
)
def test_methods_without_parameters_take_self_by_keyword(td, cls, method, make):
    # As for a method written in Python: Cls.method(self=obj) is the same call.
    obj = make(td)
    assert getattr(getattr(td, cls), method)(self=obj) == getattr(obj, method)()
