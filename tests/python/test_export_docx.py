import io
import json

import docx
import pymupdf
import pytest
from docx.enum.table import WD_TABLE_ALIGNMENT
from docx.enum.text import WD_PARAGRAPH_ALIGNMENT
from docx.oxml.ns import qn
from docx.shared import Cm, Pt, RGBColor

import pdfs
from export_samples import (blank_page, blocks, cell, chars, element, embedded_picture, image_of,
                            only_run, paged, pdf_page, picture_document, table, text_line)
from glyphs import parsed
from ruled_table import merged_header_rules, narrow_and_wide

WHITE = RGBColor(255, 255, 255)


def written(doc, tmp_path):
    path = tmp_path / "out.docx"
    assert doc.save_to_docx(str(path)) is None
    return docx.Document(str(path))


def test_empty_document_has_the_chinese_setup_and_no_page_break(td, tmp_path):
    doc = td.Document(None)
    doc.pages = []
    d = written(doc, tmp_path)
    normal = d.styles["Normal"]
    assert normal.font.name == "宋体"
    assert normal.element.rPr.rFonts.get(qn("w:eastAsia")) == "宋体"
    assert normal.font.size is None  # the template's size stays
    s = d.sections[0]
    # 2 cm as the file holds it, in twentieths of a point.
    assert [s.top_margin, s.bottom_margin, s.left_margin, s.right_margin] == [720090] * 4
    assert abs(s.top_margin - Cm(2)) < Cm(0.001)
    assert blocks(d) == []


def test_every_page_ends_with_a_page_break(td, tmp_path):
    a, b, c = blank_page(td), blank_page(td), blank_page(td)
    doc = paged(td.Document(None), (a, [element(td, td.Paragraph, a, "one")]), (b, []),
                (c, [element(td, td.Paragraph, c, "two"), element(td, td.Paragraph, c, "three")]))
    assert blocks(written(doc, tmp_path)) == [
        ("p", "one"), ("break",), ("break",), ("p", "two"), ("p", "three"), ("break",)]


def test_paragraph_format_from_its_first_character(td, tmp_path):
    page = blank_page(td)
    first = chars(td, "红字", height=10.5, color=0xFF0000)
    later = chars(td, "Big", x=30, height=30, color=0x00FF00)
    p = td.Paragraph(page, [td.TextLine([td.Box(first + later)]), text_line(td, "next", y=40)])
    d = written(paged(td.Document(None), (page, [p])), tmp_path)
    para = d.paragraphs[0]
    assert para.style.name == "Normal" and para.text == "红字Bignext"
    run = only_run(para)
    assert (run.bold, run.italic, run.underline) == (False, False, False)
    assert run.font.size == Pt(10.5) and run.font.color.rgb == RGBColor(255, 0, 0)
    fmt = para.paragraph_format
    assert fmt.first_line_indent == Pt(21)
    assert fmt.left_indent == 0 and fmt.right_indent == 0
    assert fmt.alignment == WD_PARAGRAPH_ALIGNMENT.LEFT


@pytest.mark.parametrize("color, rgb", [
    (0, (0, 0, 0)),
    (0xFF8000, (255, 128, 0)),
    (0x1FF8000, (255, 128, 0)),
    (0x123456, (0x12, 0x34, 0x56)),
])
def test_colour_conversion(td, tmp_path, color, rgb):
    page = blank_page(td)
    p = element(td, td.Paragraph, page, "x", color=color)
    d = written(paged(td.Document(None), (page, [p])), tmp_path)
    assert only_run(d.paragraphs[0]).font.color.rgb == RGBColor(*rgb)


def test_catalogue_lines_are_white_paragraphs_sized_by_their_own_line(td, tmp_path):
    page = blank_page(td)
    lines = [text_line(td, "1 Intro", height=12), text_line(td, "", height=40),
             text_line(td, "2 Scope", height=9), text_line(td, "3 End", height=14)]
    doc = paged(td.Document(None), (page, [td.Catelog(page, lines), td.Catelog(page, [])]))
    d = written(doc, tmp_path)
    assert blocks(d) == [("p", "1 Intro"), ("p", "2 Scope"), ("p", "3 End"), ("break",)]
    runs = [only_run(p) for p in d.paragraphs[:3]]
    assert [r.font.size for r in runs] == [Pt(12), Pt(9), Pt(14)]
    assert all(r.font.color.rgb == WHITE for r in runs)
    assert d.paragraphs[1].paragraph_format.first_line_indent == Pt(18)


def test_title_is_a_bold_heading_of_its_level_in_its_colour(td, tmp_path):
    page = blank_page(td)
    t = element(td, td.Title, page, "1.2 Scope", color=0x0000FF)
    refill = element(td, td.Title, page, "3 Refilled", color=0x00FF00)
    refill.chars = []
    d = written(paged(td.Document(None), (page, [t, refill])), tmp_path)
    assert blocks(d)[:2] == [("Heading 2", "1.2 Scope"), ("Heading 1", "3 Refilled")]
    runs = [only_run(p) for p in d.paragraphs[:2]]
    assert all(r.bold is True and r.italic is None and r.underline is None for r in runs)
    assert [r.font.color.rgb for r in runs] == [RGBColor(0, 0, 255), RGBColor(0, 255, 0)]


def test_table_grid_of_its_counts_with_cell_texts_and_widths(td, tmp_path):
    page = blank_page(td)
    t = table(td, page, [cell(td, "a", 30), cell(td, "bb", 55.5)],
              [cell(td, "wide", 80, spans=(1, 2)), cell(td, "", 0, spans=(0, 0))],
              counts=(3, 2))
    d = written(paged(td.Document(None), (page, [t])), tmp_path)
    assert blocks(d) == [("table", 3, 2), ("break",)]
    grid = d.tables[0]
    assert grid.style.name == "Table Grid" and grid.alignment == WD_TABLE_ALIGNMENT.CENTER
    assert [[c.text for c in row.cells] for row in grid.rows] == [
        ["a", "bb"], ["wide", ""], ["", ""]]
    assert grid.cell(0, 0).width == Pt(30) and grid.cell(0, 1).width == Pt(55.5)
    assert grid.cell(1, 0).width == Pt(80)
    assert not grid._tbl.xpath(".//w:gridSpan | .//w:vMerge")  # nothing merged


def grid_widths(written_table):
    """The widths of the table grid's columns, in points."""
    return [column.width.pt for column in written_table.columns]


@pytest.mark.parametrize("rotation", [0, 90, 180, 270])
def test_table_grid_takes_the_widths_of_its_columns(td, tmp_path, rotation):
    """Word and LibreOffice lay a table out by its grid; on a page read as displayed the
    columns run across the displayed page."""
    doc = parsed(td, pdfs.turned_pdf(narrow_and_wide, (612, 792), rotation))
    grid = written(doc, tmp_path).tables[0]
    assert [len(grid.rows), len(grid.columns)] == [2, 2]
    narrow, wide = grid_widths(grid)
    assert narrow == pytest.approx(30, abs=1) and wide == pytest.approx(420, abs=3)


def test_a_merged_cell_leaves_each_column_its_own_width(td, tmp_path):
    """The grid holds the columns between neighbouring rules, not a merged cell's whole width:
    "Group" spans the last two columns, "Id" the two header rows."""
    cols, rows = (50, 90, 250, 400), (40, 65, 90, 115)

    def draw(page):
        for x0, y0, x1, y1 in merged_header_rules(cols, rows):
            page.draw_line((x0, y0), (x1, y1))
        for text, x, y in [("Id", 55, 72), ("Group", 95, 57), ("a", 95, 82), ("b", 255, 82),
                           ("7", 55, 107), ("x", 95, 107), ("y", 255, 107)]:
            page.insert_text((x, y), text, fontsize=10)

    doc = parsed(td, pdfs.to_bytes(pdfs.upright_pdf(draw, (450, 200))))
    grid = written(doc, tmp_path).tables[0]
    assert [c.text for c in grid.rows[0].cells] == ["Id", "Group", ""]
    assert grid_widths(grid) == [pytest.approx(w, abs=3) for w in (40, 160, 150)]


def test_cells_that_do_not_line_up_leave_the_grid_to_the_writer(td, tmp_path):
    """Rows of text pieces rather than grid cells give no columns to size the grid by."""
    page = blank_page(td)
    t = table(td, page, [cell(td, "a", 30), cell(td, "bb", 55.5)])  # both begin at 0
    grid = written(paged(td.Document(None), (page, [t])), tmp_path).tables[0]
    first, second = grid_widths(grid)
    assert first == second


def test_ruling_line_is_a_grey_rule_not_an_empty_table(td, tmp_path):
    page = blank_page(td)
    d = written(paged(td.Document(None), (page, [td.Line(page, [], 0, 10, 500, 11)])), tmp_path)
    assert blocks(d) == [("rule",), ("break",)]
    assert d.tables == []
    bottom = d.paragraphs[0]._p.xpath("./w:pPr/w:pBdr/w:bottom")[0]
    assert bottom.get(qn("w:val")) == "single" and bottom.get(qn("w:color")) == "CCCCCC"


def test_pictures_inline_at_their_size_with_white_captions(td, tmp_path):
    doc, rgb_xref, cmyk_xref = picture_document(td)
    page = pdf_page(td, doc)
    drawn = td.Graph(page, [], 20, 20, 60, 60)
    rgb = embedded_picture(td, page, rgb_xref, " 图 1 ", rect=(0, 0, 120.5, 90), height=9)
    cmyk = embedded_picture(td, page, cmyk_xref, "  ", rect=(0, 0, 8, 6))
    d = written(paged(doc, (page, [drawn, rgb, cmyk])), tmp_path)
    assert blocks(d) == [
        ("picture", Pt(40), Pt(40)),
        ("picture", Pt(120.5), Pt(90)), ("p", " 图 1 "),
        ("picture", Pt(8), Pt(6)),
        ("break",)]
    caption = only_run(d.paragraphs[2])
    assert caption.font.color.rgb == WHITE and caption.font.size == Pt(9)
    assert [(image_of(d, s).format, image_of(d, s).size) for s in d.inline_shapes] == [
        ("PNG", (120, 120)), ("PNG", (5, 4)), ("PNG", (8, 6))]
    assert [(s.width, s.height) for s in d.inline_shapes] == [
        (Pt(40), Pt(40)), (Pt(120.5), Pt(90)), (Pt(8), Pt(6))]


def test_sizes_on_ocr_pages_are_pixels_taken_as_points(td, tmp_path):
    page = blank_page(td)
    page.is_ocr, page.scale = True, 3
    p = element(td, td.Paragraph, page, "ocr", height=36)
    d = written(paged(td.Document(None), (page, [p])), tmp_path)
    run = only_run(d.paragraphs[0])
    assert run.font.size == Pt(36)
    assert d.paragraphs[0].paragraph_format.first_line_indent == Pt(72)


@pytest.mark.parametrize("rotate, is_ocr, size, cell_width", [
    (0, False, 36, 30), (180, False, 36, 30), (90, False, 10, 10), (270, False, 10, 10),
    (90, True, 36, 30)], ids=["upright", "half turned", "quarter", "three quarters", "OCR"])
def test_sizes_follow_the_page_as_displayed(td, tmp_path, rotate, is_ocr, size, cell_width):
    """A quarter-turned PDF page keeps its elements in its unrotated frame, where a character's
    height and a cell's width run across the displayed page; an OCR page is laid out as
    displayed."""
    page = blank_page(td)
    page.rotate = rotate
    if is_ocr:
        page.is_ocr, page.scale = True, 3
    p = element(td, td.Paragraph, page, "x", height=36)  # each character 10 wide
    t = table(td, page, [td.Box(chars(td, "c", width=1), 0, 0, 30, 10)])
    d = written(paged(td.Document(None), (page, [p, t])), tmp_path)
    assert only_run(d.paragraphs[0]).font.size == Pt(size)
    assert d.tables[0].cell(0, 0).width == Pt(cell_width)


def eleven_point_page(td):
    """A parsed document whose page of 11-pt text reads as two paragraphs of 5 and 6 lines."""
    pdf = pymupdf.open()
    page = pdf.new_page(width=595, height=842)
    words = "the quick brown fox jumps over the lazy dog and keeps running far away".split()
    y = 72
    for lines in (5, 6):
        for i in range(lines):
            page.insert_text((72, y), " ".join(words[i:] + words[:i]), fontsize=11)
            y += 14
        y += 20
    doc = td.Document(pdfs.to_bytes(pdf))
    doc.parse()
    return doc


def test_a_rebuilt_documents_text_takes_the_templates_size(td, tmp_path):
    """A rebuilt element's record keeps no character's box: each of its characters spans the
    whole element. Its text is written in the style's size (the template's 11 pt), with a
    first-line indent of two characters of it; the parsed document's text keeps the height of
    its first character."""
    doc = eleven_point_page(td)
    paragraphs = doc.pages[0].meta_list
    assert [(type(m), len(m.lines)) for m in paragraphs] == [(td.Paragraph, 5), (td.Paragraph, 6)]
    parsed = written(doc, tmp_path)
    for p, m in zip(parsed.paragraphs, paragraphs):
        assert abs(only_run(p).font.size.pt - m.chars[0].height) <= 0.25
        assert abs(p.paragraph_format.first_line_indent.pt - 2 * m.chars[0].height) <= 0.05
    rebuilt = td.Document.load(json.loads(json.dumps(doc.json())))
    record = {"x": 0, "y": 700, "r": 300, "b": 800, "str": "1 Scope"}
    rebuilt.pages[0].meta_list.append(td.Catelog.load(td.Dict(record)))
    d = written(rebuilt, tmp_path)
    assert blocks(d) == [("p", m.text) for m in paragraphs] + [("p", "1 Scope"), ("break",)]
    for p, colour in zip(d.paragraphs, [RGBColor(0, 0, 0)] * 2 + [WHITE]):
        run = only_run(p)
        assert (run.bold, run.italic, run.underline) == (False, False, False)
        assert run.font.size is None and run.font.color.rgb == colour
        assert p.paragraph_format.first_line_indent == Pt(22)
    assert d.styles["Normal"].font.size is None
    assert d.styles.element.xpath("w:docDefaults/w:rPrDefault/w:rPr/w:sz/@w:val") == ["22"]


def test_elements_without_a_block_cost_one_empty_console_line(td, tmp_path, capsys):
    page = blank_page(td)
    no_chars = td.Paragraph(page, [td.TextLine([])])
    # A picture read back from its record has no page to show it from, and no text here.
    record_picture = td.Graph.load(td.Dict({"x": 0, "y": 0, "r": 9, "b": 9, "str": " "}))
    elements = [element(td, td.Header, page, "h"), element(td, td.Footer, page, "f"),
                record_picture, no_chars, element(td, td.Paragraph, page, "kept")]
    capsys.readouterr()
    d = written(paged(td.Document(None), (page, elements)), tmp_path)
    assert capsys.readouterr().out == "\n" * 4
    assert blocks(d) == [("p", "kept"), ("break",)]


def test_saves_to_a_stream_and_leaves_no_file_on_failure(td, tmp_path):
    doc, _, _ = picture_document(td)
    page = pdf_page(td, doc)
    broken = td.Graph(page, [], 0, 0, 10, 10)
    broken.img_id = 10 ** 6  # no such object: the PDF library's error
    paged(doc, (page, [element(td, td.Paragraph, page, "x")]))
    stream = io.BytesIO()
    assert doc.save_to_docx(stream) is None
    assert docx.Document(io.BytesIO(stream.getvalue())).paragraphs[0].text == "x"
    page.meta_list.append(broken)
    with pytest.raises(Exception) as library:
        pymupdf.Pixmap(doc, broken.img_id)
    target = tmp_path / "never.docx"
    with pytest.raises(type(library.value)) as info:
        doc.save_to_docx(str(target))
    assert type(info.value) is type(library.value) and str(info.value) == str(library.value)
    assert not target.exists()


def test_argument_count(td, tmp_path):
    doc = td.Document(None)
    doc.pages = []
    with pytest.raises(TypeError):
        doc.save_to_docx()
    with pytest.raises(TypeError):
        doc.save_to_docx("a.docx", "b.docx")
    doc.save_to_docx(name=str(tmp_path / "kw.docx"))
    assert (tmp_path / "kw.docx").exists()
