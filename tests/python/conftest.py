import importlib.util
import os

import pymupdf
import pytest


def pytest_report_header(config):
    # Which build of the module the run imports: the installed package or a sanitizer build.
    found = importlib.util.find_spec("tessarik.document")
    return f"tessarik.document: {found.origin if found else 'NOT FOUND'}"


@pytest.fixture(scope="session")
def td():
    """The module under test."""
    import tessarik.document as module

    return module


@pytest.fixture
def tmp_cwd(tmp_path):
    old = os.getcwd()
    os.chdir(tmp_path)
    try:
        yield tmp_path
    finally:
        os.chdir(old)


@pytest.fixture
def shape_calls(monkeypatch):
    """The calls made on PyMuPDF's shapes, as (operation, args, kwargs); the shapes still draw."""
    calls = []
    for name in ("draw_rect", "finish", "commit"):
        original = getattr(pymupdf.Shape, name)

        def record(shape, *args, _name=name, _original=original, **kwargs):
            calls.append((_name, args, kwargs))
            return _original(shape, *args, **kwargs)

        monkeypatch.setattr(pymupdf.Shape, name, record)
    return calls
