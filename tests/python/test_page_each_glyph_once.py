"""Real-world table drawings whose text was lost or held twice: each page reads every character
of its text layer once, in the element a reader would look for it in."""
import functools
import io
import pathlib
import sys

import pymupdf
import pytest
from glyphs import assert_each_glyph_once, parsed
import pdfs

BENCH = pathlib.Path(__file__).resolve().parents[2] / "bench"
# A word processor's export (LibreOffice, from a DOCX made with python-docx): a ruled table with
# shaded rows, one with a merged header and a borderless one, between paragraphs. Its text
# blocks run across the tables' rules into the paragraphs below them.
OFFICE_TABLES = pathlib.Path(__file__).resolve().parent / "data" / "office_tables.pdf"

XS = (100, 250, 350, 450)   # the vertical rules of the four-row table
STATES = [("Kerala", "2400", "7.2"), ("Punjab", "1800", "5.1"), ("Goa", "96", "0.4"),
          ("Pooled", "23889", "30.9")]


def bars(grouping):
    """The four-row table's rules as thin black bars, grouped into paths one table, one row or
    one bar to a path, as producers group them."""
    rows = []
    for i in range(5):
        y = 200 + 18 * i
        row = [(100, y, 450.6, y + 0.6)]
        if i < 4:
            row += [(x, y, x + 0.6, y + 18) for x in XS]
        rows.append(row)
    if grouping == "table":
        return [[bar for row in rows for bar in row]]
    if grouping == "row":
        return rows
    return [[bar] for row in rows for bar in row]


def four_rows(grouping):
    doc = pymupdf.open()
    page = doc.new_page(width=612, height=792)
    for path in bars(grouping):
        shape = page.new_shape()
        for bar in path:
            shape.draw_rect(bar)
        shape.finish(fill=(0, 0, 0), color=None)
        shape.commit()
    for i, row in enumerate(STATES):
        for x, text in zip(XS, row):
            page.insert_text((x + 4, 213 + 18 * i), text, fontsize=9)
    return doc.tobytes()


def cells(table):
    return [[c.text for c in row.boxs] for row in table.lines]


def tables(page, td):
    return [e for e in page.meta_list if type(e) is td.Table]


def test_a_table_reads_the_same_however_its_rules_are_grouped(td, tmp_path):
    records = []
    for grouping in ("table", "row", "bar"):
        doc = parsed(td, four_rows(grouping))
        [page] = doc.pages
        [table] = tables(page, td)
        assert [type(e) for e in page.meta_list] == [td.Table], grouping
        assert cells(table) == [list(row) for row in STATES], grouping
        assert_each_glyph_once(doc, tmp_path / f"{grouping}.docx")
        records.append(doc.json()["pages"])
    assert records[0] == records[1] == records[2]


def test_text_on_a_bar_that_yields_no_cell_stays_on_the_page(td):
    """A solid black bar is a rule without cells; the white heading printed on it is a
    paragraph, not text of an empty table."""
    doc = pymupdf.open()
    page = doc.new_page(width=612, height=792)
    page.draw_rect((100, 200, 400, 218), fill=(0, 0, 0), color=None, width=0)
    page.insert_text((110, 213), "Header on a bar", fontsize=10, color=(1, 1, 1))
    doc = parsed(td, doc.tobytes())
    [bar] = tables(doc.pages[0], td)
    assert bar.rows == 0 and bar.text == ""
    assert [e.text for e in doc.pages[0].meta_list if isinstance(e, td.Paragraph)] == [
        "Header on a bar"]
    assert_each_glyph_once(doc)


@pytest.mark.parametrize("mark", [(150, 190, 232, 203), (100, 188, 200, 204)],
                         ids=["cyan highlight", "bar under the first words"])
def test_a_line_of_text_across_a_rule_without_cells_stays_whole(td, mark):
    """A highlight whose fill reads as no fill (cyan: no red) and a black bar are rules that
    yield no cell: a sentence running across one stays one paragraph."""
    doc = pymupdf.open()
    page = doc.new_page(width=612, height=792)
    page.draw_rect(mark, fill=(0, 1, 1), color=None, width=0)
    sentence = "Please read the highlighted words before you sign the form."
    page.insert_text((72, 200), sentence, fontsize=10)
    doc = parsed(td, doc.tobytes())
    assert [e.text for e in doc.pages[0].meta_list if isinstance(e, td.Paragraph)] == [sentence]
    assert_each_glyph_once(doc)


def test_a_stroked_grid_is_a_table_inside_its_frame(td):
    """A frame drawn as one rectangle and its inner rules as one path of lines: the rules are a
    table; the frame stays a picture, padded no further than the page, holding no text."""
    doc = pymupdf.open()
    page = doc.new_page(width=612, height=792)
    page.draw_rect((80, 100, 530, 220), width=0.5)
    shape = page.new_shape()
    for x in (230, 380):
        shape.draw_line((x, 100), (x, 220))
    for y in (130, 160, 190):
        shape.draw_line((80, y), (530, y))
    shape.finish(width=0.5)
    shape.commit()
    for r in range(4):
        for c, x in enumerate((80, 230, 380)):
            page.insert_text((x + 5, 120 + 30 * r), f"r{r}c{c}", fontsize=10)
    doc = parsed(td, doc.tobytes())
    [table] = tables(doc.pages[0], td)
    assert cells(table) == [[f"r{r}c{c}" for c in range(3)] for r in range(4)]
    [frame] = [e for e in doc.pages[0].meta_list if isinstance(e, td.Graph)]
    assert (frame.x, frame.r) == (0, 612) and frame.text == ""
    assert_each_glyph_once(doc)


def test_a_row_label_left_of_a_ruled_row_stays_a_paragraph(td, tmp_path):
    """"Totals" printed left of a one-row ruled box, in one text block with the numbers inside
    it: the label is a paragraph, the numbers stand once each in their cells."""
    doc = pymupdf.open()
    page = doc.new_page(width=612, height=792)
    for rect in [(100, 300, 340, 300.6), (100, 315.4, 340, 316)] + [
            (x, 300, x + 0.6, 316) for x in (100, 160, 220, 280, 340)]:
        page.draw_rect(rect, fill=(0, 0, 0), color=None, width=0)
    page.insert_text((40, 312), "Totals", fontsize=9)
    for x, text in zip((105, 165, 225, 285), ("3396", "371", "373", "317")):
        page.insert_text((x, 312), text, fontsize=9)
    [block] = page.get_text("dict")["blocks"]  # one block runs across the box's left rule
    doc = parsed(td, doc.tobytes())
    label, table = doc.pages[0].meta_list
    assert isinstance(label, td.Paragraph) and label.text == "Totals"
    assert cells(table) == [["3396", "371", "373", "317"]]
    assert doc.text.count("3396") == 1
    assert_each_glyph_once(doc, tmp_path / "t.docx")


def test_a_borderless_table_over_a_picture_takes_its_text(td):
    """Rows of aligned values printed over a page-sized background image: the table holds the
    values, the picture keeps its image and no longer their text."""
    doc = pymupdf.open()
    page = doc.new_page(width=612, height=792)
    grey = pymupdf.Pixmap(pymupdf.csRGB, 30, 40, bytes([230]) * 30 * 40 * 3, False)
    page.insert_image(page.rect, pixmap=grey)
    for r in range(6):
        for c, x in enumerate((100, 250, 400)):
            page.insert_text((x, 200 + 20 * r), f"v{r}{c}", fontsize=10)
    doc = parsed(td, doc.tobytes())
    [table] = tables(doc.pages[0], td)
    assert cells(table) == [[f"v{r}{c}" for c in range(3)] for r in range(6)]
    [picture] = [e for e in doc.pages[0].meta_list if isinstance(e, td.Graph)]
    assert picture.img_id and picture.text == "" and picture.lines == []
    assert_each_glyph_once(doc)


def test_a_word_processors_tables_hold_their_text_once(td):
    doc = parsed(td, OFFICE_TABLES.read_bytes())
    elements = doc.pages[0].meta_list
    assert [type(e).__name__ for e in elements] == [
        "Paragraph", "Table", "Paragraph", "Table", "Paragraph", "Table"]
    assert cells(elements[1])[0] == ["State", "2019", "2020", "Share"]
    assert cells(elements[3])[0] == ["Merged header", "", "Other"]
    assert elements[2].text.startswith("Text between the tables")
    assert_each_glyph_once(doc)


def charts():
    """Charts drawn by matplotlib as vector pages, placed between paragraphs."""
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    doc = pymupdf.open()
    for kind in ("bar", "plot"):
        fig, ax = plt.subplots(figsize=(5, 3))
        getattr(ax, kind)(range(6), [3, 5, 2, 6, 4, 7])
        ax.grid(True)
        ax.set_title(f"Figure {kind}")
        chart = io.BytesIO()
        fig.savefig(chart, format="pdf")
        plt.close(fig)
        page = doc.new_page(width=595, height=842)
        page.insert_text((72, 72), f"A paragraph before the {kind} chart.", fontsize=11)
        page.show_pdf_page(pymupdf.Rect(72, 100, 522, 370), pymupdf.open("pdf", chart.getvalue()), 0)
        page.insert_text((72, 400), "A paragraph after the chart.", fontsize=11)
    return doc.tobytes()


def benchmark_document(kind):
    sys.path.insert(0, str(BENCH))
    try:
        from bench_pages import DOCUMENTS, pdf_bytes
    finally:
        sys.path.remove(str(BENCH))
    seed, pages = next((seed, pages) for seed, (k, pages) in enumerate(DOCUMENTS) if k == kind)
    return pdf_bytes(kind, pages, seed)


DOCUMENTS = {
    "layout": pdfs.layout_pdf,
    "pictures": pdfs.pictures_pdf,
    "hidden text": pdfs.hidden_text_pdf,
    "cropped": pdfs.cropped_pdf,
    "charts": charts,
    **{kind: functools.partial(benchmark_document, kind) for kind in ("report", "text", "tables")},
}


@pytest.mark.parametrize("name", DOCUMENTS)
def test_fixtures_and_benchmark_documents_read_each_glyph_once(td, name):
    assert_each_glyph_once(parsed(td, DOCUMENTS[name]()))
