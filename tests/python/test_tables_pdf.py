"""Tables from a small PDF: a ruled table with merged header cells, read through the page's
raw text, and a borderless block of aligned columns, built from page elements."""
import contextlib
import io

import docx
import numpy as np
import pymupdf
import pytest
from export_samples import blocks
from ruled_table import merged_header_rules, two_by_two

COLS = [50, 130, 210, 290]   # vertical rules
ROWS = [40, 65, 90, 115]     # horizontal rules
BLOCK_X = [60, 160, 260]     # borderless columns
BLOCK_Y = [200, 220, 240]    # their baselines


def rules():
    """(x0, y0, x1, y1) of every rule: "Id" merged over two header rows, "Group" over two
    columns."""
    return merged_header_rules(COLS, ROWS)


@pytest.fixture(scope="module")
def pdf():
    doc = pymupdf.open()
    page = doc.new_page(width=400, height=300)
    for x0, y0, x1, y1 in rules():
        page.draw_line((x0, y0), (x1, y1), width=1)
    for text, x, y in [("Id", 60, 72), ("Group", 140, 57), ("A&B", 140, 82), ("<C>", 220, 82),
                       ("7", 60, 107), ("x", 140, 107), ("y", 220, 107)]:
        page.insert_text((x, y), text, fontsize=10)
    for y, row in zip(BLOCK_Y, [["Item", "Qty", "Cost"], ["pen", "2", "1.50"],
                                ["ink", "10", "3.25"]]):
        for x, text in zip(BLOCK_X, row):
            page.insert_text((x, y), text, fontsize=10)
    yield doc
    doc.close()


@pytest.fixture
def page(td, pdf):
    return td.Page(pdf, 0, 0, 0, 400, 300)


def test_ruled_table_with_merged_header(td, page):
    raster = np.zeros((300, 400), dtype=np.int64)
    for x0, y0, x1, y1 in rules():
        raster[y0:y1 + 1, x0:x1 + 1] = 1
    t = td.Table(page, [], 45, 35, 300, 125)
    t.grid = raster[35:125, 45:300]
    t.clip_edges()
    assert (t.x, t.y, t.r, t.b) == (50, 40, 290, 115)
    t.layout()
    assert t.boxs == [] and (t.rows, t.cols) == (3, 3)
    assert [[(c.text, c.row_span, c.col_span) for c in row.boxs] for row in t.lines] == [
        [("Id", 2, 1), ("Group", 1, 2), ("", 0, 0)],
        [("", 0, 0), ("A&B", 1, 1), ("<C>", 1, 1)],
        [("7", 1, 1), ("x", 1, 1), ("y", 1, 1)]]
    assert t.html == (
        "<table>\n<tbody>"
        "<tr>\n<td rowspan=2>Id</td>\n<td colspan=2>Group</td>\n\n</tr>"
        "<tr>\n<td>A&amp;B</td>\n<td>&lt;C&gt;</td>\n\n</tr>"
        "<tr>\n<td>7</td>\n<td>x</td>\n<td>y</td>\n\n</tr>"
        "</tbody>\n</table>")
    rec = t.json()
    assert list(rec) == ["x", "y", "r", "b", "type", "rows"]
    assert rec["rows"][0]["boxs"][0] == {"x": 0, "y": 0, "r": 80, "b": 50, "str": "Id",
                                         "type": "box", "row_span": 2, "col_span": 1}
    back = td.Table.load(td.Dict(rec))
    assert back.json() == rec and back.html == t.html
    assert t.matrix.values.tolist() == [["Id", "Group", ""], ["", "A&B", "<C>"],
                                        ["7", "x", "y"]]


def test_borderless_block_from_page_elements(td, page):
    metas = []
    for y in BLOCK_Y:
        p = td.Paragraph(page, [], 55, y - 10, 300, y + 3)
        p.layout()
        metas.append(p)
    assert [p.text for p in metas] == ["ItemQtyCost", "pen21.50", "ink103.25"]
    x, y, r, b = 55, 188, 300, 246
    raster = np.zeros((300, 400), dtype=np.int64)
    for gap in (140, 240):  # the block's column gaps, painted by the caller
        raster[y:b, gap:gap + 2] = 1
    t, positions = td.Table.load_from_metas(page, metas, raster[y:b, x:r + 3], x, y, r + 3, b)
    assert type(t) is td.Table and positions == [2, 1, 0] and t.page is page
    assert [[c.text for c in row.boxs] for row in t.lines] == [
        ["Item", "Qty", "Cost"], ["pen", "2", "1.50"], ["ink", "10", "3.25"]]
    assert all(c.row_span == c.col_span == 1 for c in t.cells)
    assert t.html.count("<tr>") == 3 and t.html.count("<td>") == 9


def test_a_table_from_no_element_reads_no_text_of_the_page(td, page):
    """The text under a block belongs to the elements that hold it: a table made from elements
    that absorbed none of them is empty, however much text its rectangle covers."""
    x, y, r, b = 55, 188, 300, 246
    raster = np.zeros((300, 400), dtype=np.int64)
    raster[y:b, 140:142] = 1
    t, positions = td.Table.load_from_metas(page, [], raster[y:b, x:r + 3], x, y, r + 3, b)
    assert positions == [] and type(t) is td.Paragraph
    assert t.lines == [] and t.text == ""


@pytest.mark.parametrize("first_baseline", [70, 60.45], ids=["last row out", "both rows out"])
def test_table_text_a_hair_past_its_rules_is_written_once(td, tmp_path, first_baseline):
    """Glyph boxes ending a fraction of a point past the outer rules stay the table's: its
    rows are whole, and its text stands once in the text, the HTML and the DOCX."""
    pdf = pymupdf.open()
    two_by_two(pdf.new_page(width=300, height=200), first_baseline=first_baseline)
    doc = td.Document(pdf.tobytes())
    with contextlib.redirect_stdout(io.StringIO()):
        doc.parse()
    [table] = doc.pages[0].meta_list
    assert type(table) is td.Table
    assert [[c.text for c in row.boxs] for row in table.lines] == [
        ["Name", "Value"], ["alpha", "42"]]
    assert doc.text == "NameValuealpha42"
    html = doc.html()
    assert html.count("<table>") == 1 and html.count("Name") == html.count("alpha") == 1
    doc.save_to_docx(str(tmp_path / "t.docx"))
    written = docx.Document(str(tmp_path / "t.docx"))
    assert blocks(written) == [("table", 2, 2), ("break",)]
    assert [c.text for c in written.tables[0]._cells] == ["Name", "Value", "alpha", "42"]


SHADED_ROWS = [["State", "A", "B", "C", "D"]] + [
    [name, "47,824", "9,967", "1,275", "15,000"]
    for name in ("Andhra", "Bihar", "Goa", "Kerala", "Punjab")]


def crossing_areas_table(td, texts):
    """The one table of a page whose merged areas cross: the middle column's top cell is open
    below, into the place whose own cell runs right under the last column's top cell. `texts`
    are (text, x, y) runs."""
    doc = pymupdf.open()
    page = doc.new_page(width=400, height=200)
    for start, end in [((50, 110), (350, 110)), ((150, 50), (150, 110)), ((50, 80), (150, 80)),
                       ((250, 50), (250, 80))]:
        page.draw_line(start, end)
    for text, x, y in texts:
        page.insert_text((x, y), text)
    parsed = td.Document(doc.tobytes())
    with contextlib.redirect_stdout(io.StringIO()):
        parsed.parse()
    (t,) = parsed.pages[0].meta_list
    return t


def test_merged_areas_that_cross_hold_each_place_once(td):
    """"c" is open below into the place whose own cell runs right under "d" and takes "e": c
    keeps its own row, and each place is shown once."""
    t = crossing_areas_table(td, [("c", 160, 70), ("d", 260, 70), ("e", 260, 100)])
    assert [[(c.text, c.row_span, c.col_span) for c in row.boxs] for row in t.lines] == [
        [("c", 1, 1), ("d", 1, 1)], [("e", 1, 2), ("", 0, 0)]]
    assert [(c.x, c.y, c.r, c.b) for c in t.cells] == [
        (100, 0, 200, 30), (200, 0, 298, 30), (100, 30, 298, 58), (200, 30, 298, 58)]
    assert t.html == ("<table>\n<tbody><tr>\n<td>c</td>\n<td>d</td>\n\n</tr>"
                      "<tr>\n<td colspan=2>e</td>\n\n</tr></tbody>\n</table>")
    back = td.Table.load(td.Dict(t.json()))
    assert back.json() == t.json() and back.html == t.html


def test_a_run_no_rule_crosses_stays_whole_where_merged_areas_cross(td):
    # The run under "c" reaches past the rule beside "c", which stands in the upper row only:
    # no rule crosses the run, so it stays one text, though the cells its characters lie in
    # overlap.
    t = crossing_areas_table(td, [("c", 160, 70), ("d", 260, 70),
                                  ("Total amount due here", 160, 100)])
    assert [[(c.text, c.row_span, c.col_span) for c in row.boxs] for row in t.lines] == [
        [("cTotal amount due here", 1, 1), ("d", 1, 1)]]


def shaded_rows_pdf(first_shaded):
    """Six rows 22 pt high from y = 100 between full-width rules, outer vertical rules only;
    every other row from `first_shaded` on shaded behind its text, with a narrower fill strip
    under its first cell."""
    pdf = pymupdf.open()
    page = pdf.new_page(width=612, height=792)
    shade = (0.82, 0.92, 0.94)
    for k in range(first_shaded, 6, 2):
        y = 100 + 22 * k
        page.draw_rect((100, y + 4, 500, y + 18), fill=shade, color=None, width=0)
        page.draw_rect((100, y + 6, 220, y + 15), fill=shade, color=None, width=0)
    for k in range(7):
        page.draw_line((100, 100 + 22 * k), (500, 100 + 22 * k), width=0.6)
    for x in (100, 500):
        page.draw_line((x, 100), (x, 232), width=0.6)
    for k, row in enumerate(SHADED_ROWS):
        for x, text in zip((106, 250, 320, 390, 455), row):
            page.insert_text((x, 100 + 22 * k + 15), text, fontsize=9)
    return pdf.tobytes()


@pytest.mark.parametrize("first_shaded", [0, 1])
def test_shaded_rows_keep_one_value_per_cell(td, first_shaded):
    """The fill strip under a shaded row's first cell reads as a bar and splits that row at
    its top; the values beside it still stand one to a cell, in one row, as in the plain rows,
    where each row's gap after its name is a little further left or right."""
    doc = td.Document(shaded_rows_pdf(first_shaded))
    with contextlib.redirect_stdout(io.StringIO()):
        doc.parse()
    [table] = [e for e in doc.pages[0].meta_list if type(e) is td.Table]
    assert [[c.text for c in row.boxs] for row in table.lines] == SHADED_ROWS
    assert all(c.row_span == c.col_span == 1 for row in table.lines for c in row.boxs)


def thin_filled_rules_pdf(one_path_per_row):
    """Rules as filled rectangles 0.45 pt thick, off whole points: a 3 x 2 table whose 15-pt
    header row has its inner rule at x = 185.8 (two points wide once rounded outwards). The
    vertical rules are drawn row by row, each rule a drawing of its own or each row's rules
    one path."""
    pdf = pymupdf.open()
    page = pdf.new_page(width=400, height=300)
    fill, t = (0.5, 0, 0.5), 0.45
    for y in (100.2, 115.2, 140.2, 165.2):
        page.draw_rect((72.2, y, 300.2, y + t), color=None, fill=fill)
    for y0, y1 in ((100.2, 115.2), (115.2, 140.2), (140.2, 165.2)):
        shape = page.new_shape()
        for x in (72.2, 185.8, 299.8):
            shape.draw_rect((x, y0, x + t, y1))
            if not one_path_per_row:
                shape.finish(color=None, fill=fill)
        if one_path_per_row:
            shape.finish(color=None, fill=fill)
        shape.commit()
    for (left, right), baseline in zip([("Left head", "Right head"), ("a0", "b0"), ("a1", "b1")],
                                       (111, 130, 155)):
        page.insert_text((80, baseline), left, fontsize=9)
        page.insert_text((195, baseline), right, fontsize=9)
    return pdf.tobytes()


@pytest.mark.parametrize("one_path_per_row", [False, True], ids=["drawings", "one path a row"])
def test_thin_filled_rules_are_rules_wherever_they_sit(td, one_path_per_row):
    doc = td.Document(thin_filled_rules_pdf(one_path_per_row))
    with contextlib.redirect_stdout(io.StringIO()):
        doc.parse()
    [table] = doc.pages[0].meta_list
    assert type(table) is td.Table and (table.rows, table.cols) == (3, 2)
    assert [[(c.text, c.row_span, c.col_span) for c in row.boxs] for row in table.lines] == [
        [("Left head", 1, 1), ("Right head", 1, 1)],
        [("a0", 1, 1), ("b0", 1, 1)],
        [("a1", 1, 1), ("b1", 1, 1)]]


def test_a_row_written_as_one_run_falls_apart_at_the_column_rule(td, tmp_path):
    """A report tool writes the first row of a 2 x 2 grid as one run, its two cells' texts
    parted by spaces across the column rule: the row reads as the second, written as two runs,
    one text to a cell, in the record, the HTML and the DOCX."""
    pdf = pymupdf.open()
    page = pdf.new_page(width=612, height=792)
    for y in (92, 120, 148):
        page.draw_line((72, y), (540, y))
    for x in (72, 306, 540):
        page.draw_line((x, 92), (x, 148))
    page.insert_text((250, 111), "Left cell    Right cell", fontsize=14)
    page.insert_text((80, 139), "Left cell", fontsize=14)
    page.insert_text((314, 139), "Right cell", fontsize=14)
    doc = td.Document(pdf.tobytes())
    with contextlib.redirect_stdout(io.StringIO()):
        doc.parse()
    [table] = doc.pages[0].meta_list
    rows = [["Left cell", "Right cell"]] * 2
    assert [[c.text for c in row.boxs] for row in table.lines] == rows
    assert [[box["str"] for box in row["boxs"]] for row in table.json()["rows"]] == rows
    assert table.html.count("<td>Left cell</td>\n<td>Right cell</td>") == 2
    doc.save_to_docx(str(tmp_path / "t.docx"))
    written = docx.Document(str(tmp_path / "t.docx"))
    assert [c.text for c in written.tables[0]._cells] == rows[0] + rows[1]
