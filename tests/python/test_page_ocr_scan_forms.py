"""Scanned ruled forms: the cells of a scan's ruled table are the cells its rules draw, when
the rules are thick (their crossings come out hollow in the ink mask), broken, or missing
where two cells merge; and a short ruled table on a tall scan, whose column rules are shorter
than a twentieth of the page, is one table with its lines in its cells. The forms are drawn as
scans at 100 to 200 dots per inch, one engine line per cell."""
import pytest

from ocr_pages import ListedEngine, Sheet, _origin, parsed, unkept_lines

XS = [93, 263, 433, 583, 763]  # the rules of a form at 96 dots per inch
MERGED_ROW = 8


class CellLines:
    """Answers one line per label of `sheet`, in the pixels of the render it is given."""

    def __init__(self, sheet):
        self.sheet = sheet
        self.zoom = None
        self.inner = None

    @property
    def read(self):
        return self.inner.read if self.inner else []

    def ocr(self, img):
        if self.inner is None:
            self.zoom = _origin(img)[0].shape[1] / self.sheet.cols
            z = self.zoom
            self.inner = ListedEngine([(text, (x0 * z, y0 * z, x1 * z, y1 * z))
                                       for x0, y0, x1, y1, text in self.sheet.labels])
        return self.inner.ocr(img)


def form(kind, dpi, rule=2, rows=10, xs=XS):
    """A ruled form drawn at `dpi`: `kind` "plain" (rules `rule` pixels thick), "broken"
    (inner column rules broken by a gap of 6 pixels at 96 dpi in every other row) or
    "merged" (row 8 without its first inner column rule, one line across the two cells).
    Returns the sheet, the cells' texts row by row (a merged cell once) and the column
    rules' sheet x."""
    k = dpi / 96
    s = lambda v: int(round(v * k))  # noqa: E731
    sheet = Sheet(s(1123), s(794))
    xs = [s(x) for x in xs]
    row_h = s(30 if kind == "broken" else 26)
    ys = [s(150) + row_h * i for i in range(rows + 1)]
    for y in ys:
        sheet.rule(xs[0], y, xs[-1], y, rule)
    for x in xs:
        for i, (top, bottom) in enumerate(zip(ys, ys[1:])):
            if kind == "merged" and i == MERGED_ROW and x == xs[1]:
                continue
            if kind == "broken" and i % 2 and x not in (xs[0], xs[-1]):
                mid = (top + bottom) // 2
                sheet.rule(x, top, x, mid - s(3), rule)
                sheet.rule(x, mid + s(3), x, bottom, rule)
            else:
                sheet.rule(x, top, x, bottom, rule)
    cells = []
    for i in range(rows):
        row = []
        for j in range(len(xs) - 1):
            if kind == "merged" and i == MERGED_ROW and j < 2:
                if j == 0:
                    row.append("a merged line across two")
                    sheet.cell_text(xs[0], ys[i], xs[2], ys[i + 1], row[-1], 0.5 * k)
                continue
            row.append(f"r{i}c{j}")
            sheet.cell_text(xs[j], ys[i], xs[j + 1], ys[i + 1], row[-1], 0.5 * k)
        cells.append(row)
    return sheet, cells, xs


def cell_texts(table):
    """Each row's cells, a merged cell once (the slots it covers have no spans)."""
    return [[c.text for c in line.boxs if c.row_span] for line in table.lines]


@pytest.mark.parametrize("kind, dpi, rule, rows, xs", [
    ("plain", 100, 3, 10, XS),
    ("plain", 150, 4, 5, XS),
    ("plain", 200, 4, 10, XS),
    ("plain", 150, 3, 5, [93, 433, 763]),
    ("broken", 100, 2, 10, XS),
    ("broken", 200, 2, 10, XS),
    ("merged", 100, 2, 11, XS),
    ("merged", 200, 2, 11, XS),
], ids=["thick 3 @100", "thick 4 x5 @150", "thick 4 @200", "thick 3 5x2 @150",
        "broken @100", "broken @200", "merged @100", "merged @200"])
def test_a_scanned_forms_cells_are_the_cells_its_rules_draw(td, monkeypatch, tmp_path, kind,
                                                            dpi, rule, rows, xs):
    sheet, cells, rules = form(kind, dpi, rule, rows, xs)
    engine = CellLines(sheet)
    page = parsed(td, monkeypatch, tmp_path, sheet, engine)
    (table,) = [m for m in page.meta_list if isinstance(m, td.Table)]
    assert cell_texts(table) == cells
    assert unkept_lines(page.text, engine.read) == []
    # Every cell's left and right edges lie on a rule, within the rule's band in the masks
    # (its thickness, with the thickening of a page image's rule masks).
    z = engine.zoom
    band = rule * z / 2 + sheet.rows * z / 300 + 2
    on_rules = [x * z for x in rules]
    for line in table.lines:
        for c in line.boxs:
            if not c.row_span:
                continue
            for edge in (table.x + c.x, table.x + c.r):
                assert min(abs(edge - x) for x in on_rules) <= band, (c.text, edge, on_rules)
    spans = [(c.row_span, c.col_span) for line in table.lines for c in line.boxs if c.row_span]
    merged = 1 if kind == "merged" else 0
    assert spans.count((1, 2)) == merged and spans.count((1, 1)) == len(spans) - merged


def short_table(rows):
    """A 2 x 3 table ruled 2 pixels thick at x 118/268/358/538 and y 115/145/169, a label in
    each cell, on a sheet `rows` pixels high."""
    sheet = Sheet(rows, 794)
    xs, ys = [118, 268, 358, 538], [115, 145, 169]
    for y in ys:
        sheet.rule(xs[0], y, xs[-1], y)
    for x in xs:
        sheet.rule(x, ys[0], x, ys[-1])
    cells = [[f"r{i}c{j}" for j in range(3)] for i in range(2)]
    for i, row in enumerate(cells):
        for j, text in enumerate(row):
            sheet.cell_text(xs[j], ys[i], xs[j + 1], ys[i + 1], text, 0.5)
    return sheet, cells


@pytest.mark.parametrize("rows", [1123, 1200, 2400])
def test_a_short_ruled_table_on_a_tall_scan_is_one_table(td, monkeypatch, tmp_path, rows):
    sheet, cells = short_table(rows)
    engine = CellLines(sheet)
    page = parsed(td, monkeypatch, tmp_path, sheet, engine)
    assert [type(m).__name__ for m in page.meta_list] == ["Table"]
    (table,) = page.meta_list
    assert (table.rows, table.cols) == (2, 3) and cell_texts(table) == cells
    assert unkept_lines(page.text, engine.read) == []


READ_CELLS = [["Paper", "Toner", "Labels"], ["1250", "86", "340"]]


def test_a_short_thick_ruled_table_on_a_tall_scan_read_by_a_real_engine(td, monkeypatch,
                                                                         tmp_path):
    """A 2 x 3 table ruled 3 pixels thick (its crossings hollow in the ink mask), its column
    rules shorter than a twentieth of the page, under a heading, read by PP-OCR models."""
    rapid_engine = pytest.importorskip("rapid_engine")
    engine = rapid_engine.Paddle26()
    sheet = Sheet(1600, 794)
    sheet.text(120, 90, "Stock count", 0.8)
    xs, ys = [120, 300, 480, 660], [130, 175, 220]
    for y in ys:
        sheet.rule(xs[0], y, xs[-1], y, 3)
    for x in xs:
        sheet.rule(x, ys[0], x, ys[-1], 3)
    for i, row in enumerate(READ_CELLS):
        for j, text in enumerate(row):
            sheet.cell_text(xs[j], ys[i], xs[j + 1], ys[i + 1], text, 0.7)
    page = parsed(td, monkeypatch, tmp_path, sheet, engine)
    tables = [m for m in page.meta_list if isinstance(m, td.Table)]
    assert len(tables) == 1 and (tables[0].rows, tables[0].cols) == (2, 3)
    read = [[c.text.replace(" ", "") for c in line.boxs] for line in tables[0].lines]
    assert read == READ_CELLS
    assert "Stock" in page.meta_list[0].text and page.meta_list[1] is tables[0]
    assert unkept_lines(page.text, engine.read()) == []
