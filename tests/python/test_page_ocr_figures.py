"""Scanned figures drawn with thin lines (charts, diagrams, screenshots, shapes) are pictures,
not ruled tables; frames of margin rules around a text column are the page's decoration, and
the prose inside reads as prose, the tables inside as tables."""
import contextlib
import io

import pytest

import figure_pages
from ocr_pages import BlobEngine, ListedEngine, Sheet, parsed, unkept_lines

ZOOM = 2.25  # a 96 dpi sheet rendered at zoom 3


def cell_texts(table):
    return [[c.text for c in line.boxs] for line in table.lines]


def kinds(page):
    return [type(m).__name__ for m in page.meta_list]


@pytest.mark.parametrize("draw", figure_pages.FIGURES, ids=lambda f: f.__name__)
def test_a_figure_of_thin_lines_is_a_picture(td, monkeypatch, tmp_path, draw):
    sheet = Sheet(1123, 794)
    sheet.text(100, 120, "Text above the figure", 0.6)
    draw(sheet)
    sheet.text(100, 800, "Text below the figure", 0.6)
    page = parsed(td, monkeypatch, tmp_path, sheet, BlobEngine(sheet))
    assert "Table" not in kinds(page)
    graphs = [m for m in page.meta_list if isinstance(m, td.Graph)]
    assert graphs
    # The pictures cover the figure's drawing; the text around it stays outside them.
    assert min(g.y for g in graphs) <= 260 * ZOOM and max(g.b for g in graphs) >= 640 * ZOOM
    assert min(g.x for g in graphs) <= 160 * ZOOM and max(g.r for g in graphs) >= 630 * ZOOM
    texts = [m.text for m in page.meta_list if isinstance(m, td.Paragraph)]
    assert texts[0] == "Text above the figure" and "Text below the figure" in texts


def test_plain_shapes_are_three_pictures(td, monkeypatch, tmp_path):
    """The outlined light rectangle, the grey half-disc and the axis with its dotted line."""
    sheet = Sheet(1123, 794)
    figure_pages.plain_shapes(sheet)
    page = parsed(td, monkeypatch, tmp_path, sheet, BlobEngine(sheet))
    assert kinds(page) == ["Graph"] * 3


def test_a_bar_chart_above_a_ruled_table_stays_apart_from_it(td, monkeypatch, tmp_path):
    sheet = Sheet(1123, 794)
    figure_pages.bar_chart(sheet)
    cells = [[f"r{i}c{j}" for j in range(3)] for i in range(8)]
    sheet.ruled_table([150, 330, 510, 690], list(range(740, 917, 22)), cells, scale=0.5)
    page = parsed(td, monkeypatch, tmp_path, sheet, BlobEngine(sheet))
    (table,) = [m for m in page.meta_list if isinstance(m, td.Table)]
    (graph,) = [m for m in page.meta_list if isinstance(m, td.Graph)]
    assert cell_texts(table) == cells
    assert graph.b < table.y and graph.y <= 250 * ZOOM


@pytest.mark.parametrize("inner", [[330, 510], [420]], ids=["three columns", "two columns"])
def test_a_ruled_table_open_at_its_sides_stays_a_table(td, monkeypatch, tmp_path, inner):
    """Rules above and below the header and under the last row, and rules between the
    columns only: a table of two columns has one vertical rule, with cells on either side."""
    sheet = Sheet(1123, 794)
    sheet.paragraph(60, 734, 40, 4, seed=1, step=26, scale=0.5)
    top, rows, xs = 200, 12, [150] + inner + [690]
    for y in (top, top + 26, top + 26 * rows):
        sheet.rule(xs[0], y, xs[-1], y)
    for x in inner:
        sheet.rule(x, top, x, top + 26 * rows)
    cells = [[f"r{i}c{j}" for j in range(len(xs) - 1)] for i in range(rows)]
    for i, row in enumerate(cells):
        for j, text in enumerate(row):
            sheet.cell_text(xs[j], top + 26 * i, xs[j + 1], top + 26 * (i + 1), text, 0.45)
    sheet.paragraph(60, 734, top + 26 * rows + 30, 4, seed=2, step=26, scale=0.5)
    engine = BlobEngine(sheet)
    page = parsed(td, monkeypatch, tmp_path, sheet, engine)
    assert not any(isinstance(m, td.Graph) for m in page.meta_list)
    (table,) = [m for m in page.meta_list if isinstance(m, td.Table)]
    assert table.y <= top * ZOOM + 2 and table.b >= (top + 26 * rows) * ZOOM - 2
    assert "".join(table.text.split()) == "".join(t for row in cells for t in row)
    assert unkept_lines(page.text, engine.read) == []


def bulletin_page(td, monkeypatch, tmp_path, **shape):
    sheet = Sheet(1123, 794)
    lines, prose, cells = figure_pages.bulletin(sheet, **shape)
    engine = ListedEngine([(text, tuple(v * ZOOM for v in box)) for text, box in lines])
    return parsed(td, monkeypatch, tmp_path, sheet, engine), engine, prose, cells


@pytest.mark.parametrize("shape", [
    dict(frame="left"),
    dict(frame="box"),
    dict(frame="right"),
    dict(frame="left", columns=2),
], ids=["margin rule", "frame on four sides", "rule on the right", "two columns"])
def test_prose_between_margin_rules_stays_prose(td, monkeypatch, tmp_path, shape):
    page, engine, prose, cells = bulletin_page(td, monkeypatch, tmp_path, **shape)
    (table,) = [m for m in page.meta_list if isinstance(m, td.Table)]
    assert cell_texts(table) == cells
    assert not any(isinstance(m, td.Graph) for m in page.meta_list)
    paragraphs = "".join("".join(m.text.split()) for m in page.meta_list
                         if isinstance(m, td.Paragraph))
    read = [line for line in prose + ["Working paper series No 112"] if line in engine.read]
    assert len(read) >= len(prose) - 2  # the engine misses a line cut by its halves' seam
    for line in read:
        assert paragraphs.count("".join(line.split())) == 1, line
    assert unkept_lines(page.text, engine.read) == []


def boxed_text_page(title):
    """Prose above and below a box 600 x 380 px holding a list of short lines, under a title
    parted from it by a rule when `title`."""
    sheet = Sheet(1123, 794)
    for i, y in enumerate(range(90, 400, 44)):
        sheet.line(80, 720, y, seed=i, scale=0.5)
    sheet.rule(100, 420, 700, 420)
    sheet.rule(100, 800, 700, 800)
    sheet.rule(100, 420, 100, 800)
    sheet.rule(700, 420, 700, 800)
    top = 450
    if title:
        sheet.text(120, 450, "Box 1. Key findings", 0.6)
        sheet.rule(100, 470, 700, 470)
        top = 510
    for i, y in enumerate(range(top, 790, 40)):
        sheet.text(130, y, f"- item number {i}", 0.5)
    for i, y in enumerate(range(850, 1080, 44)):
        sheet.line(80, 720, y, seed=20 + i, scale=0.5)
    return sheet


@pytest.mark.parametrize("title", [False, True], ids=["list", "titled list"])
def test_boxed_text_is_read_as_ruled_not_as_a_picture(td, monkeypatch, tmp_path, title):
    """A sidebar box holding text in each of its cells is no drawing: its picture would take in
    the prose around it. It is read as the ruled box it is, every line kept once."""
    sheet = boxed_text_page(title)
    engine = BlobEngine(sheet)
    page = parsed(td, monkeypatch, tmp_path, sheet, engine)
    assert "Graph" not in kinds(page)
    assert unkept_lines(page.text, engine.read) == []
    (box,) = [m for m in page.meta_list if isinstance(m, td.Table)]
    assert "item number 0" in box.text and "lorem" not in box.text


def test_a_frame_is_taken_out_of_a_read_only_page_image(td):
    """Frames are whitened out of the page image; one the caller lent read-only is copied
    first, and laid out as a writeable one is."""
    import numpy as np

    sheet = Sheet(1123, 794)
    figure_pages.bulletin(sheet)
    pages = []
    for writeable in (True, False):
        img = np.ascontiguousarray(sheet.img)
        img.flags.writeable = writeable
        lay = td.ImageLayout(None, img.copy() if writeable else img,
                             td.Page(None, 0, 0, 0, 794 / 3, 1123 / 3))
        with contextlib.redirect_stdout(io.StringIO()):
            lay.layout_parse()
        pages.append([(type(m).__name__, m.x, m.y, m.r, m.b) for m in lay.meta_list])
        tables = [m for m in lay.meta_list if isinstance(m, td.Table)]
        assert [t.rows for t in tables] == [4]  # the table under the prose, no frame
    assert pages[0] == pages[1]
    assert not img.flags.writeable and (img == sheet.img).all()
