"""help() and inspect on the module: every class and every member the library binds says what
it does, and every signature names its parameters."""
import ast
import inspect
import pydoc
import re

import pytest

import tessarik.document as td

# Put on every class by the interpreter or by pybind11, not by the library.
NOT_BOUND_HERE = {"__module__", "__doc__", "__dict__", "__weakref__", "__new__",
                  "_pybind11_conduit_v1_"}
# Plain class attributes the library sets: data, not members to document.
DATA = {"__slots__", "__metaclass__"}

CLASSES = [v for v in vars(td).values()
           if isinstance(v, type) and v.__module__ == td.__name__]
# The metaclass of the layout classes is reachable as type(td.Box).
METACLASSES = sorted({type(c) for c in CLASSES if type(c).__module__ == td.__name__},
                     key=lambda c: c.__name__)


def own_members(cls):
    """(name, member) for what the class itself defines; what it inherits (from dict, from
    PyMuPDF's Document, from a base class of the library) is checked where it is defined."""
    for name, value in vars(cls).items():
        if name in NOT_BOUND_HERE or name in DATA or value is None:
            continue
        yield name, value


MEMBERS = [(f"{cls.__name__}.{name}", value) for cls in CLASSES for name, value in own_members(cls)]
MEMBERS += [(f"_kernels.{name}", value) for name, value in vars(td._kernels).items()
            if callable(value)]
FUNCTIONS = [(label, getattr(value, "__func__", value)) for label, value in MEMBERS
             if not isinstance(value, property)]


def signature(fn):
    """The parameter names and the description that help() shows for `fn`.

    Functions of the C API carry the interpreter's own text signature; pybind11 writes its
    signature, `name(params) -> result`, as the first docstring line, which must read as the
    head of a Python def."""
    doc = fn.__doc__ or ""
    if getattr(fn, "__text_signature__", None):
        return list(inspect.signature(fn).parameters), doc
    first, _, description = doc.partition("\n")
    assert first.startswith(fn.__name__ + "("), f"no signature line: {first!r}"
    head = ast.parse(f"def {first}: pass").body[0].args
    params = head.posonlyargs + head.args + head.kwonlyargs
    names = [p.arg for p in params]
    names += [f"*{head.vararg.arg}"] if head.vararg else []
    names += [f"**{head.kwarg.arg}"] if head.kwarg else []
    return names, description


def test_the_walk_covers_every_class():
    assert len(CLASSES) == 18
    assert [m.__name__ for m in METACLASSES] == ["layout_type"]
    labels = {label for label, _ in MEMBERS}
    # One of each way the library binds a member: pybind11 methods, properties, static and
    # class-level operations, members set on a class made in Python, C-API methods.
    assert {"Box.__init__", "Box.x", "utils.find_img", "Table.load_from_metas", "Document.save",
            "Document.text", "Dict.__getattr__", "_kernels.column_smear"} <= labels


@pytest.mark.parametrize("cls", CLASSES + METACLASSES + [td, td._kernels],
                         ids=lambda c: c.__name__)
def test_every_class_says_what_it_is(cls):
    assert (cls.__doc__ or "").strip()


@pytest.mark.parametrize("label, member", MEMBERS, ids=[label for label, _ in MEMBERS])
def test_every_member_has_a_docstring(label, member):
    if isinstance(member, property):
        doc = member.__doc__
    else:
        doc = signature(getattr(member, "__func__", member))[1]
    assert (doc or "").strip(), label


@pytest.mark.parametrize("label, fn", FUNCTIONS, ids=[label for label, _ in FUNCTIONS])
def test_every_parameter_is_named(label, fn):
    names, description = signature(fn)
    unnamed = [n for n in names if re.fullmatch(r"arg\d+", n)]
    assert not unnamed, f"{label}: {names}"
    # Values collected by *args have no names of their own: the description names them.
    if "*args" in names:
        assert "*args" in description, label


@pytest.mark.parametrize("cls", CLASSES, ids=lambda c: c.__name__)
def test_help_shows_the_docstrings_and_signatures(cls):
    shown = pydoc.render_doc(cls, renderer=pydoc.plaintext)
    assert cls.__doc__.splitlines()[0] in shown
    for name, member in own_members(cls):
        if not pydoc.visiblename(name, obj=member):
            continue  # help() leaves out names with one leading underscore
        doc = getattr(member, "__func__", member).__doc__
        assert doc.strip().splitlines()[0] in shown, name


SIGNATURES = [
    ("Box.__init__", td.Box.__init__, ["self", "chars", "*args"]),
    ("Box.include_point", td.Box.include_point, ["self", "x", "y"]),
    ("Table.load_from_metas", td.Table.load_from_metas,
     ["cls", "page", "meta_list", "binary", "x", "y", "r", "b"]),
    ("Paragraph.load_paragraph", td.Paragraph.load_paragraph, ["cls", "page", "lines", "*args"]),
    ("Page.getPixmap", td.Page.getPixmap, ["self", "matrix", "clip"]),
    ("Document.__init__", td.Document.__init__, ["self", "file", "password", "**kwargs"]),
    ("Document.save", td.Document.save,
     ["self", "filename", "garbage", "deflate", "clean", "**kwargs"]),
    ("utils.find_middles", td.utils.find_middles, ["binary", "col_gap", "row_gap"]),
    ("Dict.__init__", td.Dict.__init__, ["self", "sdict"]),
    ("Dict.__getattr__", td.Dict.__getattr__, ["self", "name"]),
]


@pytest.mark.parametrize("label, member, names", SIGNATURES, ids=[s[0] for s in SIGNATURES])
def test_signatures_read_as_the_calls_take_them(label, member, names):
    assert signature(member)[0] == names, label
