"""Ruled tables on scanned pages: taller than a fifteenth of the page, they are tables, not
pictures, and the OCR road lays each engine line into the cell that holds it, on scans whose
rules are thick, broken or a little off the vertical, and whose tables touch the page's text."""
import contextlib
import io

import cv2
import numpy as np
import pytest

from ocr_pages import BlobEngine, ListedEngine, Sheet, parsed, unkept_lines

ZOOM = 2.25  # a 96 dpi sheet rendered at zoom 3
XS = [150, 330, 510, 690]


def cell_texts(table):
    return [[c.text for c in line.boxs] for line in table.lines]


def test_a_ruled_table_taller_than_a_fifteenth_of_the_page_is_a_table(td, monkeypatch,
                                                                     tmp_path):
    """2-pixel rules at x 150/330/510/690 and y 200, 222, ... 420, a label in each cell, and a
    line of text below; the engine answers each label and the line."""
    sheet = Sheet(1123, 794)
    cells = [[f"r{i}c{j}" for j in range(3)] for i in range(10)]
    sheet.ruled_table(XS, list(range(200, 421, 22)), cells, scale=0.5)
    sheet.text(150, 470, "The body line under the table", 0.6)
    engine = ListedEngine([(text, (x0 * ZOOM, y0 * ZOOM, x1 * ZOOM, y1 * ZOOM))
                           for x0, y0, x1, y1, text in sheet.labels])
    page = parsed(td, monkeypatch, tmp_path, sheet, engine)
    assert [type(m).__name__ for m in page.meta_list] == ["Table", "Paragraph"]
    table, body = page.meta_list
    assert (table.rows, table.cols) == (10, 3) and cell_texts(table) == cells
    assert body.text == "The body line under the table" and body.y > table.b
    assert unkept_lines(page.text, engine.read) == []
    assert page.doc.text.count("The body line") == 1


def noise(rows, cols, seed=5):
    return np.random.default_rng(seed).integers(0, 256, (rows, cols, 1), dtype=np.uint8)


def test_a_photo_like_block_beside_a_ruled_table_stays_a_picture(td, monkeypatch, tmp_path):
    sheet = Sheet(1123, 794)
    cells = [[f"r{i}c{j}" for j in range(3)] for i in range(8)]
    sheet.ruled_table(XS, list(range(120, 297, 22)), cells, scale=0.5)
    sheet.img[400:700, 150:650] = noise(300, 500)
    engine = BlobEngine(sheet)
    page = parsed(td, monkeypatch, tmp_path, sheet, engine)
    (table,) = [m for m in page.meta_list if isinstance(m, td.Table)]
    (graph,) = [m for m in page.meta_list if isinstance(m, td.Graph)]
    assert cell_texts(table) == cells
    # The picture's region covers the block, widened by the smear (25 render pixels).
    assert graph.x <= 150 * ZOOM < 650 * ZOOM <= graph.r <= 650 * ZOOM + 26
    assert graph.y <= 400 * ZOOM + 1 and 700 * ZOOM - 1 <= graph.b
    assert unkept_lines(page.text, engine.read) == []


def scan_sheet(rule=2, lean=0, gap=0, note_gap=40):
    """A ruled table of 12 rows of 30 pixels from y 150, its labels in a 0.5 font, with rules
    `rule` pixels thick; vertical rules leaning `lean` pixels right over the table, broken by
    a gap of `gap` pixels in every other row; a heading above the table and a note line
    `note_gap` pixels under its last rule. Returns the sheet and the table's cells."""
    sheet = Sheet(1123, 794)
    ys = list(range(150, 511, 30))
    sheet.text(150, 130, "Table 3 Quarterly figures", 0.6)
    for y in ys:
        sheet.rule(XS[0], y, XS[-1], y, rule)
    for x in XS:
        for i, (top, bottom) in enumerate(zip(ys, ys[1:])):
            x0 = x + lean * (top - ys[0]) // (ys[-1] - ys[0])
            x1 = x + lean * (bottom - ys[0]) // (ys[-1] - ys[0])
            mid = (top + bottom) // 2
            if gap and i % 2 and x not in (XS[0], XS[-1]):
                sheet.rule(x0, top, x0, mid - gap // 2, rule)
                sheet.rule(x1, mid + gap // 2, x1, bottom, rule)
            else:
                sheet.rule(x0, top, x1, bottom, rule)
    cells = [[f"r{i}c{j}" for j in range(3)] for i in range(12)]
    for i, row in enumerate(cells):
        for j, text in enumerate(row):
            sheet.cell_text(XS[j] + 8, ys[i], XS[j + 1], ys[i + 1], text, 0.5)
    sheet.text(150, ys[-1] + note_gap, "Source: company reports", 0.5)
    return sheet, cells


@pytest.mark.parametrize("shape", [
    dict(rule=4),                     # thick rules: 9 pixels at zoom 3
    dict(rule=2, gap=8),              # broken rules
    dict(rule=2, lean=3),             # rules off the vertical by 7 pixels at zoom 3
    dict(rule=3, lean=2, gap=6),
    dict(rule=2, note_gap=16),        # a note touching the table's last rule
], ids=["thick", "broken", "leaning", "all three", "touching text"])
def test_scanned_tables_keep_each_line_in_its_cell(td, monkeypatch, tmp_path, shape):
    sheet, cells = scan_sheet(**shape)
    engine = BlobEngine(sheet)
    page = parsed(td, monkeypatch, tmp_path, sheet, engine)
    assert not any(isinstance(m, td.Graph) for m in page.meta_list)
    (table,) = [m for m in page.meta_list if isinstance(m, td.Table)]
    assert cell_texts(table) == cells
    assert all(c.row_span == c.col_span == 1 for line in table.lines for c in line.boxs)
    assert unkept_lines(page.text, engine.read) == []
    texts = [m.text for m in page.meta_list]
    assert texts.index("Table 3 Quarterly figures") < page.meta_list.index(table)
    assert texts.index("Source: company reports") > page.meta_list.index(table)


def solid_block(img):
    img[300:500, 200:500] = 0


def grey_block(img):
    img[300:500, 200:500] = 150


def bar_chart(img):
    cv2.line(img, (150, 700), (650, 700), (0, 0, 0), 2)
    cv2.line(img, (150, 300), (150, 700), (0, 0, 0), 2)
    for k, h in enumerate([120, 250, 180, 330, 90]):
        img[700 - h:700, 190 + 90 * k:240 + 90 * k] = (90, 60, 30)


def line_chart(img):
    cv2.line(img, (150, 700), (650, 700), (0, 0, 0), 2)
    cv2.line(img, (150, 300), (150, 700), (0, 0, 0), 2)
    points = [[150 + 50 * k, 650 - int(150 * abs(np.sin(k / 2)))] for k in range(11)]
    cv2.polylines(img, [np.array(points, np.int32)], False, (0, 0, 0), 2)


def thick_frame(img):
    cv2.rectangle(img, (200, 300), (600, 600), (0, 0, 0), 12)
    cv2.putText(img, "framed words", (300, 450), cv2.FONT_HERSHEY_SIMPLEX, 0.8, (0, 0, 0), 2)


def stamp(img):
    cv2.circle(img, (400, 450), 120, (0, 0, 200), 5)
    cv2.putText(img, "SEAL", (350, 460), cv2.FONT_HERSHEY_SIMPLEX, 1.2, (0, 0, 200), 3)


def photo(img):
    img[300:600, 150:650] = noise(300, 500)


@pytest.mark.parametrize("draw", [solid_block, grey_block, bar_chart, line_chart, thick_frame,
                                  stamp, photo])
def test_pictures_of_a_scan_stay_pictures(td, monkeypatch, tmp_path, draw):
    """A uniformly dark area reaches the ink mask as its rim, a few pixels deep, as thin
    straight strokes: on the page image they are a solid area's edges, not ruling lines."""
    sheet = Sheet(1123, 794)
    sheet.text(80, 100, "Some text above the figure", 0.6)
    draw(sheet.img)
    sheet.text(80, 900, "Some text below the figure", 0.6)
    monkeypatch.setattr(td, "ocr_engine", None)
    doc = td.Document.load_from_images([sheet.png(tmp_path / "scan.png")])
    with contextlib.redirect_stdout(io.StringIO()):
        doc.parse()
    assert [type(m).__name__ for m in doc.pages[0].meta_list] == ["Paragraph", "Graph",
                                                                  "Paragraph"]
