"""Page.parse_ocr: a page without a text layer rendered at zoom 3, read by the OCR engine,
laid out as an image, and its elements, ruling raster and text raster taken over."""
import cv2
import numpy as np
import pymupdf
import pytest

from ocr_pages import FORMS, AnsweringIn, BlobEngine, ListedEngine, Sheet, unkept_lines


class Recording(BlobEngine):
    """Keeps a copy of every image as the engine saw it."""

    def __init__(self, sheet):
        super().__init__(sheet)
        self.seen = []

    def ocr(self, img):
        self.seen.append(img.copy())
        return super().ocr(img)


class Failing:
    def ocr(self, img):
        raise RuntimeError("the engine failed")


def scanned_pdf(td, sheet, tmp_path):
    """A PDF whose one page shows the sheet as an image (96 dots per inch)."""
    return td.Document.load_from_images([sheet.png(tmp_path / "scan.png")])


def page_of(td, doc, index=0):
    return td.Page(doc, index, *doc[index].rect.irect)


def report_sheet():
    """An A4 page at 96 dots per inch: a numbered heading, two paragraphs, a picture."""
    sheet = Sheet(1123, 794)
    sheet.text(60, 70, "1 Scope", 0.7)
    y = sheet.paragraph(60, 734, 90, 4, seed=1, step=26, scale=0.5)
    sheet.picture(200, y + 20, 600, y + 300)
    sheet.paragraph(60, 734, y + 340, 3, seed=2, step=26, scale=0.5)
    return sheet


def test_a_blank_page_without_an_engine_has_no_element(td, monkeypatch, capsys):
    monkeypatch.setattr(td, "ocr_engine", None)
    doc = td.Document(None)
    doc.newPage()
    page = page_of(td, doc)
    assert page.parse_ocr() is None
    assert page.is_ocr is True and page.scale == 3.0
    assert page.meta_list == [] and page.chars == []
    assert page.grid.shape == page.binary.shape == (2526, 1785)
    assert page.grid.dtype == np.int64 and page.binary.dtype == np.uint8
    assert not page.grid.any() and not page.binary.any()
    assert capsys.readouterr().out == ""


def test_a_scanned_page_is_read_into_elements_in_pixels_of_the_render(td, monkeypatch, tmp_path):
    sheet = report_sheet()
    doc = scanned_pdf(td, sheet, tmp_path)
    engine = Recording(sheet)
    monkeypatch.setattr(td, "ocr_engine", engine)
    page = page_of(td, doc)
    page.parse_ocr()
    assert page.is_ocr is True and page.scale == pytest.approx(3, abs=0.01)
    kinds = [type(m).__name__ for m in page.meta_list]
    assert kinds == ["Title", "Paragraph", "Graph", "Paragraph"]
    title, first, graph, second = page.meta_list
    assert title.text == "1 Scope" and title.level == 1 and title.page is page
    assert graph.page is page and graph.img_id is None
    # Pixels of the render: the picture drawn from column 200 of the 96 dpi sheet.
    assert graph.x == pytest.approx(200 * 2.25, abs=30)
    # One strip: the layout's masks are the page's rasters, of the render's size.
    rows = page.getPixmap().height
    assert page.grid.shape == page.binary.shape and page.grid.shape[0] == rows
    assert page.scale == rows / page.height
    # The engine read the render as decoded, before the picture was whitened out of it.
    first_half = engine.seen[0]
    gy0, gx0 = int(graph.y) + 20, int(graph.x) + 20
    assert (first_half[gy0:gy0 + 50, gx0:gx0 + 50] != 255).any()
    assert page.chars == []
    assert "1 Scope" in page.text
    assert unkept_lines(page.text, engine.read) == []
    record = page.json()
    assert record["scale"] == page.scale
    assert [m["type"] for m in record["meta_list"]] == ["title", "paragraph", "graph", "paragraph"]


def form_sheet():
    """A numbered heading, a paragraph, a ruled table and a paragraph: more than 1000 rows at
    zoom 3, so read in two halves. Returns the sheet, the table's cells and the words of each
    paragraph."""
    sheet = Sheet(1123, 794)
    sheet.text(60, 70, "2 Method", 0.7)
    sheet.paragraph(60, 734, 90, 3, seed=3, step=26, scale=0.5)
    first = [label[-1] for label in sheet.labels[1:]]
    cells = [[f"r{i}c{j}" for j in range(3)] for i in range(3)]
    sheet.ruled_table([150, 330, 510, 690], [200, 222, 244, 266], cells, scale=0.5)
    before = len(sheet.labels)
    sheet.paragraph(60, 734, 300, 4, seed=4, step=26, scale=0.5)
    second = [label[-1] for label in sheet.labels[before:]]
    return sheet, cells, (first, second)


def parse_scan(td, monkeypatch, path, engine):
    monkeypatch.setattr(td, "ocr_engine", engine)
    doc = td.Document.load_from_images([path])
    doc.parse()
    return doc.pages[0]


@pytest.mark.parametrize("form", FORMS)
def test_a_scan_is_read_alike_whichever_form_the_engine_answers_in(td, monkeypatch, tmp_path,
                                                                    form):
    sheet, cells, paragraphs = form_sheet()
    path = sheet.png(tmp_path / "scan.png")
    engine = BlobEngine(sheet)
    page = parse_scan(td, monkeypatch, path, AnsweringIn(engine, form))
    assert unkept_lines(page.text, engine.read) == []
    kinds = [type(m).__name__ for m in page.meta_list]
    assert kinds == ["Title", "Paragraph", "Table", "Paragraph"]
    title, first, table, second = page.meta_list
    assert title.text == "2 Method"
    assert [[c.text for c in line.boxs] for line in table.lines] == cells
    for paragraph, words in zip((first, second), paragraphs):
        assert paragraph.text.replace(" ", "") == "".join(words)
    reference = parse_scan(td, monkeypatch, path, BlobEngine(sheet))
    assert page.json() == reference.json() and page.text == reference.text


def test_a_line_under_a_tables_last_rule_is_kept_right_after_the_table(td, monkeypatch, tmp_path):
    # The table the layout finds reaches a few pixels below its last rule, where the line's
    # centre lies: the table takes the line, and no cell holds it.
    sheet = Sheet(1123, 794)
    cells = [[f"r{i}c{j}" for j in range(3)] for i in range(3)]
    sheet.ruled_table([150, 330, 510, 690], [200, 222, 244, 266], cells, scale=0.5)
    sheet.text(398, 274, "Note", 0.5)
    zoom = 2.25  # the 96 dpi sheet rendered at zoom 3
    labels = [(text, (x0 * zoom, y0 * zoom, x1 * zoom, y1 * zoom))
              for x0, y0, x1, y1, text in sheet.labels[:9]]
    engine = ListedEngine(labels + [("NOTE", (895, 590, 960, 614))])
    page = parse_scan(td, monkeypatch, sheet.png(tmp_path / "scan.png"), engine)
    assert unkept_lines(page.text, engine.read) == []
    (table,) = [m for m in page.meta_list if isinstance(m, td.Table)]
    assert [[c.text for c in line.boxs] for line in table.lines] == cells
    assert max(table.y + c.b for line in table.lines for c in line.boxs) < 602 < table.b
    note = page.meta_list[page.meta_list.index(table) + 1]
    assert type(note) is td.Paragraph and note.text == "NOTE" and table.boxs == []
    doc = page.doc
    assert doc.text.count("NOTE") == 1 and doc.html().count("NOTE") == 1
    assert [m["str"] for m in doc.json()["pages"][0]["meta_list"] if "str" in m].count("NOTE") == 1


class InPolygons(BlobEngine):
    """Answers as an engine in polygon mode: each line traced by eight points, clockwise from
    its top-left."""

    def ocr(self, img):
        traced = []
        for corners, found in super().ocr(img):
            (x0, y0), _, (x1, y1), _ = corners
            xm, ym = (x0 + x1) / 2, (y0 + y1) / 2
            traced.append([[[x0, y0], [xm, y0], [x1, y0], [x1, ym], [x1, y1], [xm, y1], [x0, y1],
                            [x0, ym]], found])
        return traced


@pytest.mark.parametrize("form", FORMS)
def test_a_scan_read_in_polygons_is_read_as_in_quadrilaterals(td, monkeypatch, tmp_path, form):
    sheet, _, _ = form_sheet()
    path = sheet.png(tmp_path / "scan.png")
    engine = InPolygons(sheet)
    page = parse_scan(td, monkeypatch, path, AnsweringIn(engine, form))
    assert unkept_lines(page.text, engine.read) == []
    reference = parse_scan(td, monkeypatch, path, BlobEngine(sheet))
    assert page.json() == reference.json() and page.text == reference.text
    # Each line's characters stand on the line's whole height, not on its top edge.
    assert placed_chars(page) == placed_chars(reference)
    assert all(b - y > 20 for _, _, y, _, b in placed_chars(page))


def placed_chars(page):
    return [(c.str, c.x, c.y, c.r, c.b) for m in page.meta_list for line in m.lines
            for c in line.chars]


@pytest.mark.parametrize("form", FORMS)
def test_a_blank_scan_gives_no_element_in_every_form(td, monkeypatch, tmp_path, capsys, form):
    sheet = Sheet(1123, 794)
    engine = AnsweringIn(BlobEngine(sheet), form)
    page = parse_scan(td, monkeypatch, sheet.png(tmp_path / "blank.png"), engine)
    assert engine.engine.calls == 2  # both halves were read
    assert page.meta_list == [] and page.text == ""
    assert capsys.readouterr().out == "start parse page 0\n"


def test_a_page_split_into_column_strips_gets_no_rasters(td, monkeypatch, tmp_path):
    sheet = Sheet(1123, 794)
    sheet.paragraph(50, 370, 60, 8, seed=1, step=26, scale=0.5)
    sheet.paragraph(430, 744, 60, 8, seed=2, step=26, scale=0.5)
    doc = scanned_pdf(td, sheet, tmp_path)
    engine = BlobEngine(sheet)
    monkeypatch.setattr(td, "ocr_engine", engine)
    page = page_of(td, doc)
    page.parse_ocr()
    assert page.grid is None and page.binary is None
    assert len(page.meta_list) >= 2 and page.meta_list[-1].x > 800
    assert unkept_lines(page.text, engine.read) == []


def test_lines_set_beside_a_picture_are_kept_in_reading_order(td, monkeypatch, tmp_path):
    # The picture cuts the paragraph that runs beside it off at its top: the layout leaves
    # the lines beside it in no element, and each is kept as a paragraph of its own.
    sheet = Sheet(1123, 794)
    sheet.text(60, 70, "3 Findings", 0.7)
    y = sheet.paragraph(60, 734, 90, 2, seed=1, step=26, scale=0.5, last_width=1.0)
    sheet.picture(440, y, 734, y + 200)
    before = len(sheet.labels)
    sheet.paragraph(60, 400, y, 7, seed=2, step=26, scale=0.5, last_width=1.0)
    beside = "".join(label[-1] for label in sheet.labels[before:])
    sheet.paragraph(60, 734, y + 230, 3, seed=3, step=26, scale=0.5)
    engine = BlobEngine(sheet)
    page = parse_scan(td, monkeypatch, sheet.png(tmp_path / "scan.png"), engine)
    assert unkept_lines(page.text, engine.read) == []
    # The layout's paragraphs cut off by the picture stay, empty; the lines read between
    # the paragraph above and the one below.
    title, above, *lines, below = [m for m in page.meta_list if m.text]
    assert type(title) is td.Title and type(above) is td.Paragraph
    assert len(lines) == 7 and all(len(m.lines) == 1 for m in lines)
    assert "".join(m.text for m in lines).replace(" ", "") == beside
    assert [m.y for m in lines] == sorted(m.y for m in lines)
    (graph,) = [m for m in page.meta_list if isinstance(m, td.Graph)]
    assert all(m.r < graph.x for m in lines) and below.y > graph.b


def scanned_table(td, monkeypatch, tmp_path, sheet, engine=None):
    """The page of a scan of `sheet` parsed on the OCR road (by `engine`, a BlobEngine of the
    sheet unless given), and its one table."""
    doc = scanned_pdf(td, sheet, tmp_path)
    monkeypatch.setattr(td, "ocr_engine", engine or BlobEngine(sheet))
    page = page_of(td, doc)
    page.parse_ocr()
    (table,) = [m for m in page.meta_list if isinstance(m, td.Table)]
    return page, table


def test_a_ruled_table_views_the_pages_ruling_raster(td, monkeypatch, tmp_path):
    sheet = Sheet(1123, 794)
    sheet.paragraph(60, 734, 60, 3, seed=1, step=26, scale=0.5)
    cells = [[f"{i}{j}" for j in range(3)] for i in range(3)]
    sheet.ruled_table([150, 330, 510, 690], [160, 182, 204, 226], cells, scale=0.5)
    sheet.paragraph(60, 734, 260, 3, seed=2, step=26, scale=0.5)
    engine = BlobEngine(sheet)
    page, table = scanned_table(td, monkeypatch, tmp_path, sheet, engine)
    assert [[c.text for c in line.boxs] for line in table.lines] == cells
    assert unkept_lines(page.text, engine.read) == []
    assert np.shares_memory(table.grid, page.grid) and np.shares_memory(table.binary, page.binary)


def crossing_sheet():
    """A tall scan with a ruled table of two rows and three columns, between two paragraphs
    (which keep the page one column strip), whose merged areas cross: the first column has
    no rule under its top cell, which runs down; the rule right of it stands in the top row
    only, so the lower row's first cell runs right; the only rule between the rows lies under
    the last column. The table is lower than a fifteenth of the page, which keeps it from
    being taken for a picture, and its short rule longer than a twentieth, which keeps it a
    rule."""
    sheet = Sheet(3000, 794)
    xs, (top, middle, bottom) = [150, 330, 510, 690], (400, 565, 592)
    sheet.paragraph(60, 734, top - 150, 3, seed=1, step=26, scale=0.5)
    sheet.paragraph(60, 734, bottom + 60, 3, seed=2, step=26, scale=0.5)
    sheet.rule(xs[0], bottom, xs[3], bottom)
    sheet.rule(xs[1], top, xs[1], middle - 13)
    sheet.rule(xs[2], top, xs[2], bottom)
    sheet.rule(xs[2], middle, xs[3], middle)
    for text, column, (y0, y1) in [("a", 0, (top, middle)), ("b", 1, (top, middle)),
                                   ("f", 2, (top, middle)), ("e", 1, (middle, bottom)),
                                   ("g", 2, (middle, bottom))]:
        sheet.cell_text(xs[column], y0, xs[column + 1], y1, text, 0.5)
    return sheet


def test_merged_areas_that_cross_hold_each_place_once(td, monkeypatch, tmp_path):
    page, table = scanned_table(td, monkeypatch, tmp_path, crossing_sheet())
    assert [type(m).__name__ for m in page.meta_list] == ["Paragraph", "Paragraph", "Table",
                                                          "Paragraph"]
    # "e" lies under "b", in the lower row's first cell, which runs right under "b": the top
    # left cell keeps its own row and ends where that cell begins.
    assert [[(c.text, c.row_span, c.col_span) for c in line.boxs] for line in table.lines] == [
        [("a", 1, 1), ("b", 1, 1), ("f", 1, 1)], [("e", 1, 2), ("", 0, 0), ("g", 1, 1)]]
    first, lower = table.lines[0].boxs[0], table.lines[1].boxs[0]
    assert first.b == lower.y
    assert table.html == ("<table>\n<tbody><tr>\n<td>a</td>\n<td>b</td>\n<td>f</td>\n\n</tr>"
                          "<tr>\n<td colspan=2>e</td>\n<td>g</td>\n\n</tr></tbody>\n</table>")


def layouts_text_mask(td, page):
    """The text-block mask of the page's render, as the image layout makes it."""
    png = page.getPixmap().tobytes("png")
    layout = td.ImageLayout(None, cv2.imdecode(np.frombuffer(png, np.uint8), cv2.IMREAD_ANYCOLOR))
    layout.layout_parse()
    return layout.block_binary


def array_form(a):
    return (a.dtype, a.shape, a.strides, a.base is None,
            {flag: a.flags[flag] for flag in ("OWNDATA", "WRITEABLE", "ALIGNED", "C_CONTIGUOUS")})


@pytest.mark.parametrize("sheet", ["text", "ruled table"])
def test_the_text_raster_is_the_layouts_text_mask(td, monkeypatch, tmp_path, sheet):
    # Kept as its marked cells where no table views it, and painted when first read: the
    # caller reads the array the layout made, in values and in form.
    if sheet == "text":
        drawn = Sheet(1123, 794)
        drawn.paragraph(60, 734, 90, 12, seed=5, step=26, scale=0.5)
    else:
        drawn = form_sheet()[0]
    monkeypatch.setattr(td, "ocr_engine", None)
    page = page_of(td, scanned_pdf(td, drawn, tmp_path))
    page.parse_ocr()
    tables = [m for m in page.meta_list if isinstance(m, td.Table)]
    assert len(tables) == (sheet == "ruled table")
    expected = layouts_text_mask(td, page)
    binary = page.binary
    assert array_form(binary) == array_form(expected)
    assert np.array_equal(binary, expected) and binary.any()
    assert page.binary is binary
    for table in tables:
        assert np.shares_memory(table.binary, binary)


@pytest.mark.parametrize("engine", [Failing(), None], ids=["engine fails", "no PDF page"])
def test_a_failing_step_leaves_the_pages_elements_and_rasters(td, monkeypatch, engine):
    monkeypatch.setattr(td, "ocr_engine", engine)
    if engine is None:
        page = td.Page(None, 0, 0, 0, 100, 100)
        error = AttributeError
    else:
        doc = td.Document(None)
        doc.newPage()
        page = page_of(td, doc)
        error = RuntimeError
    old = [object()]
    page.meta_list = old
    with pytest.raises(error):
        page.parse_ocr()
    assert page.meta_list is old and page.grid is None and page.binary is None


def test_parse_ocr_takes_no_argument(td):
    page = td.Page(None, 0, 0, 0, 10, 10)
    with pytest.raises(TypeError):
        page.parse_ocr(1)


def test_the_render_is_read_with_its_own_colours(td, monkeypatch, tmp_path):
    # A render in colour reaches the engine as blue-green-red, 3 channels, page size x 3.
    doc = pymupdf.open()
    page = doc.new_page(width=200, height=100)
    page.draw_rect(pymupdf.Rect(20, 20, 80, 80), color=None, fill=(1, 0, 0))
    data = doc.tobytes()
    tdoc = td.Document(data)
    seen = []

    class Looking:
        def ocr(self, img):
            seen.append(img.copy())
            return []

    monkeypatch.setattr(td, "ocr_engine", Looking())
    p = page_of(td, tdoc)
    p.parse_ocr()
    (img,) = seen
    assert img.shape == (300, 600, 3) and img.dtype == np.uint8
    assert tuple(img[150, 150]) == (0, 0, 255)  # red, in blue-green-red order
