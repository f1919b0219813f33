"""The exports opened by the programs that read them: a strict HTML parser and LibreOffice."""
import os
import shutil
import subprocess

import html5lib
import pymupdf
import pytest

from export_samples import (cell, element, embedded_picture, paged, pdf_page, picture_document,
                            table)
from glyphs import parsed
from ruled_table import narrow_and_wide

PARAGRAPHS = ["First paragraph of the sample.", "Second paragraph, with <angle> & ampersand."]
CELLS = ["Alpha", "Beta", "Gamma", "Delta"]


@pytest.fixture
def every_kind(td):
    """A two-page document holding an element of every kind the exports write."""
    doc, rgb_xref, cmyk_xref = picture_document(td)
    first = pdf_page(td, doc)
    second = td.Page(doc, 0, 0, 300, 200, 600)
    paged(doc, (first, [
        element(td, td.Title, first, "1 Introduction", color=0x336699),
        element(td, td.Paragraph, first, PARAGRAPHS[0]),
        table(td, first, [cell(td, CELLS[0]), cell(td, CELLS[1])],
              [cell(td, CELLS[2]), cell(td, CELLS[3])]),
        td.Line(first, [], 0, 200, 200, 201),
        td.Graph(first, [], 20, 20, 60, 60),
        embedded_picture(td, first, cmyk_xref, "Figure one"),
        element(td, td.Catelog, first, "1 Introduction 1", "2 Results 2"),
        element(td, td.Header, first, "running head"),
    ]), (second, [
        element(td, td.Title, second, "1.1 Details"),
        element(td, td.Paragraph, second, PARAGRAPHS[1]),
        embedded_picture(td, second, rgb_xref),
    ]))
    return doc


def test_html_parses_strictly(every_kind):
    tree = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False).parse(every_kind.html())
    text = "".join(tree.find("body").itertext())
    for expected in PARAGRAPHS + CELLS + ["第1页", "第2页", "1 Introduction", "Figure one",
                                          "1.1 Details"]:
        assert expected in text
    assert len(tree.findall(".//img")) == 3
    assert [h.tag for h in tree.iter() if h.tag.startswith("h") and h.tag[1:].isdigit()] == [
        "h1", "h2", "h1", "h3"]


def libreoffice_pdf(soffice, source, tmp_path):
    """The PDF that LibreOffice makes of the DOCX file `source`, opened."""
    # The sanitizer run preloads its runtime into this process; the office suite must not
    # inherit it, nor share a user profile with other runs.
    env = {k: v for k, v in os.environ.items()
           if k != "LD_PRELOAD" and not k.startswith(("ASAN_", "UBSAN_", "LSAN_"))}
    profile = (tmp_path / "profile").as_uri()
    subprocess.run([soffice, f"-env:UserInstallation={profile}", "--headless", "--convert-to",
                    "pdf", "--outdir", str(tmp_path), str(source)],
                   env=env, check=True, capture_output=True, timeout=300)
    return pymupdf.open(source.with_suffix(".pdf"))


def test_libreoffice_converts_the_docx_to_pdf(every_kind, tmp_path):
    soffice = shutil.which("soffice")
    assert soffice, "LibreOffice (soffice) is missing: scripts/setup.sh installs it"
    source = tmp_path / "every_kind.docx"
    every_kind.save_to_docx(str(source))
    with libreoffice_pdf(soffice, source, tmp_path) as pdf:
        text = " ".join(" ".join(page.get_text().split()) for page in pdf)
        assert pdf.page_count >= 2
    for expected in PARAGRAPHS + CELLS + ["1 Introduction", "Figure one", "1.1 Details"]:
        assert expected in text


def test_libreoffice_draws_the_tables_columns_at_their_widths(td, tmp_path):
    """LibreOffice lays a table out by its grid: the narrow column must come out narrow."""
    soffice = shutil.which("soffice")
    if not soffice:
        pytest.skip("LibreOffice (soffice) is not installed")
    pdf = pymupdf.open()
    narrow_and_wide(pdf.new_page())
    doc = parsed(td, pdf.tobytes())
    source = tmp_path / "columns.docx"
    doc.save_to_docx(str(source))
    with libreoffice_pdf(soffice, source, tmp_path) as converted:
        page = converted[0]
        # The table's vertical rules, each drawn as a line or a thin rectangle.
        edges = sorted({round(r.x0) for r in (d["rect"] for d in page.get_drawings())
                        if r.height > 20 and r.width < 3})
    # Rules a hair apart (a border's two edges) stand for one.
    rules = [x for i, x in enumerate(edges) if i == 0 or x - edges[i - 1] > 2]
    assert len(rules) == 3
    assert rules[1] - rules[0] == pytest.approx(30, abs=3)
    assert rules[2] - rules[1] == pytest.approx(420, abs=5)
