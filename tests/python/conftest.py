import importlib.util
import os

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
