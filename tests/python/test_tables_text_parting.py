"""Where a table's text falls apart: only where a rule drawn on the page crosses its line, at a
gap between its words, or between texts the page shows in separate text operations. Separators
the analysis draws at text gaps, rule stubs, rules that begin below a line or end above it, and
rules struck through a word one operation shows leave a run whole. A run set down the page
parts at the rules across it; an OCR line at its word boundaries."""
import contextlib
import io
import math
import random

import numpy as np
import pymupdf
import pytest
from glyphs import assert_each_glyph_once, parsed
from ocr_pages import ListedEngine, Sheet, _origin, parsed_image, unkept_lines

XS = [60, 200, 340, 480]   # column rules
YS = [100, 125, 150, 175]  # row rules; the middle row is the one each case sets


def table_pdf(middle_rules, runs):
    """A 3 x 3 ruled table whose top and bottom rows hold one word a cell; the middle row's
    column rules are drawn from y0 to y1 as `middle_rules` gives them ((x, y0, y1) each) and
    its text as `runs` ((x, baseline, text) or (x, baseline, text, font size), one run
    each)."""
    pdf = pymupdf.open()
    page = pdf.new_page(width=595, height=842)
    for y in YS:
        page.draw_line((XS[0], y), (XS[-1], y), width=0.8)
    for x in XS:
        for y0, y1 in ((YS[0], YS[1]), (YS[2], YS[3])):
            page.draw_line((x, y0), (x, y1), width=0.8)
    for x in (XS[0], XS[-1]):
        page.draw_line((x, YS[1]), (x, YS[2]), width=0.8)
    for x, y0, y1 in middle_rules:
        page.draw_line((x, y0), (x, y1), width=0.8)
    for i, y in ((0, YS[0] + 17), (2, YS[2] + 17)):
        for j in range(3):
            page.insert_text((XS[j] + 6, y), f"r{i}c{j}", fontsize=10)
    for x, baseline, text, *size in runs:
        page.insert_text((x, baseline), text, fontsize=size[0] if size else 10)
    return pdf.tobytes()


def full(x):
    return (x, YS[1], YS[2])


def one_run(baseline, *words, fontsize=10):
    """One run on `baseline` setting each (x, word) at or just past its x, the words parted by
    spaces."""
    width = lambda text: pymupdf.get_text_length(text, fontsize=fontsize)  # noqa: E731
    x0, text = words[0]
    for x, word in words[1:]:
        while x0 + width(text) < x:
            text += " "
        text += word
    return x0, baseline, text


def middle_row(td, middle_rules, runs, tmp_path):
    doc = parsed(td, table_pdf(middle_rules, runs))
    assert_each_glyph_once(doc, tmp_path / "t.docx")
    [table] = [m for m in doc.pages[0].meta_list if type(m) is td.Table]
    assert [c.text for c in table.lines[0].boxs] == ["r0c0", "r0c1", "r0c2"]
    assert [c.text for c in table.lines[-1].boxs] == ["r2c0", "r2c1", "r2c2"]
    return [c.text for c in table.lines[1].boxs]


BAND = "MARGINAL HOLDINGS (BELOW ONE HECTARE) IN THE DISTRICT"


@pytest.mark.parametrize("rules, runs, cells", [
    # A producer's one run for the row, its cells' texts parted by spaces across the rules.
    ([full(x) for x in XS[1:3]],
     [one_run(142, (64, "alpha"), (206, "beta"), (346, "gamma"))],
     ["alpha", "beta", "gamma"]),
    # A rule struck through a word leaves it whole, in the cell that holds its centre.
    ([full(x) for x in XS[1:3]], [(190, 142, "Total"), (346, 142, "x")], ["", "Total", "x"]),
    ([full(x) for x in XS[1:3]], [(180, 142, "Total"), (346, 142, "x")], ["Total", "", "x"]),
    # Column rules that begin below the line (a group-header band above a row's own rules).
    ([(x, 140, YS[2]) for x in XS[1:3]], [(64, 136, BAND)], ["", BAND, ""]),
    # Column rules that end above the line's middle: stubs of the rows above reaching 3 points
    # into the row.
    ([(x, YS[1], YS[1] + 3) for x in XS[1:3]],
     [(64, 142, "frames, receivers and antennas of the stations")],
     ["frames, receivers and antennas of the stations", "", ""]),
    # Row rules through a box taller than its row part nothing: its line lies across them.
    ([full(x) for x in XS[1:3]], [(206, 148, "TALL", 30)], ["", "TALL", ""]),
], ids=["one run across rules", "rule through a word, right", "rule through a word, left",
        "rules begin below", "rule stubs", "row rules through a tall box"])
def test_a_run_parts_only_at_drawn_rules_between_words(td, tmp_path, rules, runs, cells):
    got = middle_row(td, rules, runs, tmp_path)
    assert got == cells


def test_a_band_above_a_rows_column_rules_stays_whole(td, tmp_path):
    """A group-header band set in the top of a row whose column rules begin below it stands
    whole in the cell that holds its centre; the row's values keep their own cells."""
    pdf = pymupdf.open()
    page = pdf.new_page(width=595, height=842)
    xs, ys = [60, 140, 260, 380, 500], [100, 120, 175, 195]
    for y in ys:
        page.draw_line((xs[0], y), (xs[-1], y), width=0.8)
    for x in xs:
        page.draw_line((x, 100), (x, 120), width=0.8)
        page.draw_line((x, 158 if x not in (xs[0], xs[-1]) else 120), (x, 175), width=0.8)
        page.draw_line((x, 175), (x, 195), width=0.8)
    for j, h in enumerate(["Group", "Total", "Irrigated", "Other"]):
        page.insert_text((xs[j] + 4, 115), h, fontsize=10)
    band = "MARGINAL HOLDINGS (BELOW ONE HECTARE) IN THE DISTRICT"
    page.insert_text((64, 136), band, fontsize=10)
    for i, y in enumerate([170, 190]):
        page.insert_text((64, y), f"row {i}", fontsize=10)
        for j in range(3):
            page.insert_text((xs[j + 1] + 4, y), f"{(i + 1) * (j + 7) * 111}", fontsize=10)
    doc = parsed(td, pdf.tobytes())
    assert_each_glyph_once(doc, tmp_path / "t.docx")
    [table] = [m for m in doc.pages[0].meta_list if type(m) is td.Table]
    assert [[c.text for c in row.boxs] for row in table.lines] == [
        ["Group", "Total", "Irrigated", "Other"],
        ["row 0", band + "777", "888", "999"],
        ["row 1", "1554", "1776", "1998"]]


def test_a_note_across_a_separator_from_text_gaps_stays_whole(td, tmp_path):
    """A notes cell holding two columns of lines gets a separator at their gap, drawn through
    the source line under them, which no drawn rule crosses: that line stays whole."""
    pdf = pymupdf.open()
    page = pdf.new_page(width=595, height=842)
    for y in (100, 125, 300):
        page.draw_line((60, y), (540, y), width=0.8)
    for x in (60, 300, 540):
        page.draw_line((x, 100), (x, 125), width=0.8)
    for x in (60, 540):
        page.draw_line((x, 125), (x, 300), width=0.8)
    page.insert_text((66, 117), "Head A", fontsize=10)
    page.insert_text((306, 117), "Head B", fontsize=10)
    for k in range(10):
        page.insert_text((66, 140 + 14 * k), f"left note line {k}", fontsize=10)
        page.insert_text((306, 140 + 14 * k), f"right note line {k}", fontsize=10)
    source = "Source: statistics bureau of the district, figures of the year"
    page.insert_text((66, 284), source, fontsize=10)
    doc = parsed(td, pdf.tobytes())
    assert_each_glyph_once(doc, tmp_path / "t.docx")
    [table] = doc.pages[0].meta_list
    rows = [[c.text for c in row.boxs] for row in table.lines]
    assert rows[1][:2] == ["left note line 0", "right note line 0"]  # the separator stands
    assert rows[-1] == [source, "", ""]


def test_a_given_grid_stands_for_the_drawn_rules(td):
    """A table whose window is given from outside takes the rules it holds for the drawn ones:
    a run parts at them, not at the separators the layout draws at the gaps of its text."""
    g = np.zeros((60, 200), np.int64)
    g[:3], g[-3:], g[:, :3], g[:, -3:] = 1, 1, 1, 1
    g[30:32, :] = 1
    g[:, 100:102] = 1
    mask = np.zeros(g.shape, np.uint8)
    mask[10:20, 10:34] = mask[10:20, 58:88] = 1  # two words with a gap the layout separates
    t = td.Table(None, [], 0, 0, 199, 59)
    t.grid, t.binary = g, mask

    def run(text, x, y):
        chars = [td.Char(c, x + 6 * k, y, x + 6 * (k + 1), y + 10) for k, c in enumerate(text)]
        return td.Box(chars, x, y, x + 6 * len(text), y + 10)

    boxes = [run("left    right", 10, 10), run("one  two", 70, 40)]
    t.boxs = list(boxes)
    t.layout()
    assert g[10:20, 34:58].any()  # the separator was drawn
    cells = [[c.text for c in row.boxs] for row in t.lines]
    assert [c for row in cells for c in row if c] == ["left    right", "one", "two"]
    # Laid out again (as the image layout does), the separator it drew is still no rule.
    t.boxs = list(boxes)
    t.layout()
    assert [[c.text for c in row.boxs] for row in t.lines] == cells


@pytest.mark.parametrize("order, cells", [(1, ["ab", "cd"]), (-1, ["ba", "dc"])],
                         ids=["left to right", "right to left"])
def test_a_run_parts_however_its_characters_are_listed(td, order, cells):
    """Right-to-left text lists its characters from the right; it parts at a rule as any run."""
    g = np.zeros((32, 82), np.int64)
    g[:2], g[30:], g[:, :2], g[:, 40:42], g[:, 80:] = 1, 1, 1, 1, 1
    chars = [td.Char(c, x, 8, x + 6, 20) for c, x in zip("ab cd", [20, 26, 32, 50, 56])][::order]
    t = td.Table(None, [], 0, 0, 81, 31)
    t.grid, t.binary = g, np.zeros(g.shape, np.uint8)
    t.boxs = [td.Box(chars, 20, 8, 62, 20)]
    t.layout()
    assert [[c.text for c in row.boxs] for row in t.lines] == [cells]


def test_a_cut_back_merged_cell_gives_up_the_text_of_the_places_it_leaves(td):
    g = np.zeros((92, 82), np.int64)  # 3 rows x 2 columns of 2-px rules
    for y in (0, 30, 60, 90):
        g[y:y + 2, :] = 1
    for x in (0, 40, 80):
        g[:, x:x + 2] = 1
    g[2:60, 40:42] = 0  # no rule between the columns in rows 0 and 1
    g[30:32, 40:80] = 0  # the rule under row 0 stops at column 0

    def box(s, x0, y0, x1, y1):
        w = (x1 - x0) / len(s)
        return td.Box([td.Char(c, x0 + k * w, y0, x0 + (k + 1) * w, y1)
                       for k, c in enumerate(s)], x0, y0, x1, y1)

    t = td.Table(None, [], 0, 0, 81, 91)
    t.grid, t.binary = g, np.zeros(g.shape, np.uint8)
    t.boxs = [box("A", 55, 8, 65, 20), box("B", 55, 40, 65, 52)]
    t.layout()
    # The top row's first cell ran right over both columns and is cut back to its own column:
    # "A", centred at x 60, goes to the cell that holds that place now, and the first column,
    # left without text, is dropped.
    assert [[((c.x, c.y, c.r, c.b), c.text) for c in row.boxs] for row in t.lines] == [
        [((40, 0, 80, 60), "AB")]]
    for row in t.lines:
        for cell in row.boxs:
            if cell.row_span and cell.col_span:
                assert all(cell.x <= (ch.x + ch.r) / 2 <= cell.r for ch in cell.chars)


class RowEngine:
    """Reads each row of `rows` (labels of a Sheet) as one line, its texts joined by spaces
    (or the row's entry of `texts`), its box tight around the row's ink: the line a real
    engine reads across a table whose rules it takes for no text."""

    def __init__(self, sheet, rows, texts=None):
        self.sheet, self.rows, self.read = sheet, rows, []
        self.texts = texts or [" ".join(r[4] for r in row) for row in rows]

    def ocr(self, img):
        full, top = _origin(img)  # the library may read a tall image in two halves
        scale = full.shape[1] / self.sheet.cols
        answer = []
        for row, text in zip(self.rows, self.texts):
            x0, x1 = min(r[0] for r in row) * scale, max(r[2] for r in row) * scale
            y0, y1 = min(r[1] for r in row) * scale - top, max(r[3] for r in row) * scale - top
            if y0 < 0 or y1 > img.shape[0]:
                continue
            answer.append([[[x0, y0], [x1, y0], [x1, y1], [x0, y1]], (text, 0.9)])
            self.read.append(text)
        return answer


def row_sheet(middle=None, read=None):
    """A ruled sheet of 3 x 3 cells whose labels each row's line reads, the middle row's middle
    cell empty (or the middle row's inks `middle`, which the engine reads as `read`); and the
    engine that reads each row as one line."""
    sheet = Sheet(1123, 794)
    xs, ys = [150, 330, 510, 690], [200, 222, 244, 266]
    for x in xs:
        sheet.rule(x, ys[0], x, ys[-1])
    for y in ys:
        sheet.rule(xs[0], y, xs[-1], y)
    cells, rows = [], []
    for i in range(3):
        texts = ["" if (i, j) == (1, 1) else f"r{i}c{j}" for j in range(3)]
        if i == 1 and middle:
            texts = middle
        for j, text in enumerate(texts):
            if text:
                sheet.text(xs[j] + 10, ys[i] + 16, text, 0.5)
        rows.append(sheet.labels[-len([t for t in texts if t]):])
        cells.append(texts)
    texts = [" ".join(r[4] for r in row) for row in rows]
    if read:
        texts[1] = read
    return sheet, cells, RowEngine(sheet, rows, texts)


@pytest.mark.parametrize("read, middle", [
    (None, None),
    ("营业收入1234.5 5678.9", ["营业收入", "1234.5", "5678.9"]),
    ("Revenue1234.5 5678.9", ["Revenue", "1234.5", "5678.9"]),
    ("合计 1234.5 5678.9", ["合计", "1234.5", "5678.9"]),
    ("营业收入 1234.5万元", ["营业收入", "", "1234.5万元"]),
    ("Revenue 12.5bn", ["Revenue", "", "12.5bn"]),
], ids=["across an empty cell", "CJK then digits", "letters then digits", "spaces",
        "a number's unit", "a number's suffix"])
def test_a_scanned_row_read_as_one_line_parts_at_its_word_boundaries(
        td, monkeypatch, tmp_path, read, middle):
    """On a scan the characters' places are estimates: a row read as one line parts at word
    boundaries, each rule at one of its own (a space, or a change of script where the engine
    wrote none: the space nearer the first rule goes to the second, whose only boundary it is),
    each text in its own cell; across an empty cell the text after the space lies past both
    rules."""
    inks = middle and [text and "A" * len(text) for text in middle]
    sheet, cells, engine = row_sheet(inks, read)
    if middle:
        cells[1] = middle
    page = parsed_image(td, monkeypatch, sheet.png(tmp_path / "scan.png"), engine)
    [table] = page.meta_list
    assert [[c.text for c in row.boxs] for row in table.lines] == cells
    assert unkept_lines(page.text, engine.read) == []


def test_an_image_layout_without_a_page_parts_its_ocr_lines_alike(td, monkeypatch):
    sheet, cells, engine = row_sheet()
    monkeypatch.setattr(td, "ocr_engine", engine)
    layout = td.ImageLayout(None, sheet.img.copy(), None)
    with contextlib.redirect_stdout(io.StringIO()):
        layout.layout_parse()
        layout.fill_boxs(td.utils.get_text_boxs(sheet.img))
    [table] = [m for m in layout.meta_list if isinstance(m, td.Table)]
    assert [[c.text for c in row.boxs] for row in table.lines] == cells


def row_scan(path, label, value, rule_x):
    """A 96-dpi scan of a two-column ruled table: `label` at the left of the first column and
    `value` at the right of the second, the column rule at `rule_x` points, over two rows of
    short texts; and the lines an engine reads across each row (the texts joined by a space),
    in pixels of the zoom-3 render."""
    doc = pymupdf.open()
    page = doc.new_page(width=595, height=842)
    xs, ys = [60, rule_x, 540], [100, 124, 148, 172]
    for x in xs:
        page.draw_line((x, ys[0]), (x, ys[-1]), width=1)
    for y in ys:
        page.draw_line((xs[0], y), (xs[-1], y), width=1)
    rows = [(label, value), ("Cost", "80.0"), ("Tax", "7.5")]
    lines = []
    for (text, number), top in zip(rows, ys):
        baseline = top + 16
        font = "china-s" if any(ord(c) >= 0x2E80 for c in text) else "helv"
        page.insert_text((66, baseline), text, fontname=font, fontsize=10)
        right = 534 - pymupdf.get_text_length(number, fontname="helv", fontsize=10)
        page.insert_text((right, baseline), number, fontname="helv", fontsize=10)
        box = (66 * 3, (baseline - 9) * 3, 534 * 3, (baseline + 3) * 3)
        lines.append((f"{text} {number}", box))
    page.get_pixmap(matrix=pymupdf.Matrix(96 / 72, 96 / 72)).save(str(path))
    return [[text, number] for text, number in rows], lines


@pytest.mark.parametrize("label, value, rule_x", [
    ("Other operating income", "12.5", 300),
    ("Net profit", "1 234 567", 350),
    ("营业外收入", "1 234.5", 320),
], ids=["a wide gap before the value", "digit groups", "CJK then digit groups"])
def test_a_scanned_row_read_as_one_line_parts_where_its_ink_does(
        td, monkeypatch, tmp_path, label, value, rule_x):
    """A row the engine reads as one line across the column rule, its label far left of the
    rule and its value far right: its characters lie on their ink, not on an even share of
    the line's width, which would move the words before the gap towards the rule and have the
    rule part the line before one of them."""
    cells, lines = row_scan(tmp_path / "scan.png", label, value, rule_x)
    engine = ListedEngine(lines)
    page = parsed_image(td, monkeypatch, tmp_path / "scan.png", engine)
    [table] = page.meta_list
    assert [[c.text for c in row.boxs] for row in table.lines] == cells
    assert unkept_lines(page.text, engine.read) == []


NOTE = "备注：表中计算估值指标的收盘价日期为7月31日，数据来源为公司公告。"


@pytest.mark.parametrize("stub", [8, 20], ids=["ending above the line", "through the line"])
def test_a_note_under_a_table_stays_whole_across_its_column_rules(td, tmp_path, stub):
    """A broker report's note row under a table whose column rules run on into it, short of
    the note's line or through it: the note is one run of characters that touch, and stays
    whole."""
    pdf = pymupdf.open()
    page = pdf.new_page(width=595, height=842)
    xs, ys = [60, 180, 300, 420, 540], [100, 122, 144, 166, 200]
    for y in ys:
        page.draw_line((60, y), (540, y), width=0.6)
    for x in xs:
        inner = x not in (60, 540)
        page.draw_line((x, 100), (x, 166 + stub if inner else 200), width=0.6)
    rows = [["公司", "收盘价", "市盈率", "评级"], ["招商银行", "35.20", "6.1", "买入"],
            ["平安银行", "11.05", "4.3", "增持"]]
    for i, row in enumerate(rows):
        for j, text in enumerate(row):
            page.insert_text((xs[j] + 6, 116 + 22 * i), text, fontsize=10, fontname="china-s")
    page.insert_text((66, 182), NOTE, fontsize=10, fontname="china-s")
    doc = parsed(td, pdf.tobytes())
    assert_each_glyph_once(doc, tmp_path / "t.docx")
    [table] = doc.pages[0].meta_list
    assert [[c.text for c in row.boxs] for row in table.lines] == rows + [["", NOTE, "", ""]]


def clipped_cells_pdf():
    """A listing whose second row shows each cell's text clipped to its cell: the first cell's
    overflowing text is cut at the column rule, where the second cell's text begins, so that
    the last glyph left of the rule and the first right of it touch (0.5 pt apart) and the
    page's text joins them into one span."""
    pdf = pymupdf.open()
    page = pdf.new_page(width=595, height=842)
    for y in (100, 120, 140):
        page.draw_line((60, y), (400, y), width=0.6)
    for x in (60, 200, 400):
        page.draw_line((x, 100), (x, 140), width=0.6)
    page.insert_text((64, 114), "Name", fontsize=8, fontname="helv")
    page.insert_text((204, 114), "Address", fontsize=8, fontname="helv")
    x = 200 - pymupdf.get_text_length("Matthew C. & Elizab", fontname="helv", fontsize=8)
    xref = page.get_contents()[0]
    pdf.update_stream(xref, pdf.xref_stream(xref) + (
        f"\nq 60 702 140 20 re W n BT /helv 8 Tf {x:.3f} 708 Td (Matthew C. & Elizabeth) Tj ET Q"
        " q 200 702 200 20 re W n BT /helv 8 Tf 200.5 708 Td (2165 Princeton Ave) Tj ET Q"
    ).encode())
    return pdf


CLIPPED_CELLS = [["Name", "Address"], ["Matthew C. & Elizab", "2165 Princeton Ave"]]


def test_cells_clipped_at_their_rule_part_there_though_their_texts_touch(td, tmp_path):
    doc = parsed(td, clipped_cells_pdf().tobytes())
    assert_each_glyph_once(doc, tmp_path / "t.docx")
    [table] = doc.pages[0].meta_list
    assert [[c.text for c in row.boxs] for row in table.lines] == CLIPPED_CELLS


@pytest.mark.parametrize("shown, rotate", [(90, 0), (-90, 0), (90, 90), (-90, 270), (90, 270)],
                         ids=["sideways", "sideways the other way", "turned upright",
                              "turned upright the other way", "turned, read unturned"])
def test_clipped_cells_part_on_pages_set_sideways_or_turned(td, tmp_path, shown, rotate):
    """The listing shown sideways on a page (its rows running down the page), and on pages
    turned by /Rotate, read as displayed or in the unrotated frame."""
    pdf = pymupdf.open()
    page = pdf.new_page(width=842, height=595)
    page.show_pdf_page(page.rect, clipped_cells_pdf(), 0, rotate=shown)
    if rotate:
        page.set_rotation(rotate)
    doc = parsed(td, pdf.tobytes())
    assert_each_glyph_once(doc, tmp_path / "t.docx")
    [table] = doc.pages[0].meta_list
    assert sorted(c.text for row in table.lines for c in row.boxs) == sorted(
        sum(CLIPPED_CELLS, []))


def struck_word_pdf(per_glyph):
    """The 3 x 3 table whose middle row holds "Total" across the first inner rule, shown by one
    text operation or, as some producers set every glyph, by one operation a glyph."""
    pdf = pymupdf.open("pdf", table_pdf([full(x) for x in XS[1:3]], [(346, 142, "x")]))
    page = pdf[0]
    x, ops = 186.0, []
    for text in ("Total" if per_glyph else ["Total"]):
        ops.append(f"BT /helv 10 Tf {x:.3f} 700 Td ({text}) Tj ET")
        x += pymupdf.get_text_length(text, fontsize=10)
    xref = page.get_contents()[-1]
    pdf.update_stream(xref, pdf.xref_stream(xref) + ("\n" + "\n".join(ops)).encode())
    return pdf.tobytes()


@pytest.mark.parametrize("per_glyph", [False, True], ids=["one operation", "a glyph each"])
def test_a_word_struck_by_a_rule_stays_whole_however_its_glyphs_are_shown(
        td, tmp_path, per_glyph):
    doc = parsed(td, struck_word_pdf(per_glyph))
    assert_each_glyph_once(doc, tmp_path / "t.docx")
    [table] = doc.pages[0].meta_list
    assert [c.text for c in table.lines[1].boxs] == ["Total", "", "x"]


HELV = dict(fontname="helv", fontsize=8)


def listing_pdf(*rows, turned=False, sideways=False):
    """A listing's table as a report writer sets it: rules 0.6 pt, columns at x 60/200/400,
    rows at y 100/120/140, "Name" and "Address" in the first row and, in the second, the text
    operations `rows` (content-stream text, drawn upward from the page's foot). `turned` sets
    the content turned a quarter and shows the page upright by /Rotate 90, as the real listing
    is; `sideways` sets it turned alone, its rows running down the page."""
    turned = turned or sideways
    ops = ["0.6 w"]
    ops += [f"60 {842 - y} m 400 {842 - y} l S" for y in (100, 120, 140)]
    ops += [f"{x} 742 m {x} 702 l S" for x in (60, 200, 400)]
    ops += ["BT /helv 8 Tf 64 728 Td (Name) Tj ET", "BT /helv 8 Tf 204 728 Td (Address) Tj ET"]
    content = "\n".join(ops + list(rows))
    pdf = pymupdf.open()
    page = pdf.new_page(width=842, height=595) if turned else pdf.new_page(width=595, height=842)
    page.insert_text((0, 0), " ", fontsize=1, fontname="helv")  # the page's /helv
    if turned:
        content = f"q 0 1 -1 0 842 0 cm\n{content}\nQ"
    xref = page.get_contents()[0]
    pdf.update_stream(xref, content.encode())
    if turned and not sideways:
        page.set_rotation(90)
    return pdf.tobytes()


def shown(x, text, clip=None):
    """Text set at x on the second row's baseline, clipped to the rectangle (x0, x1) of that
    row where given."""
    op = f"BT /helv 8 Tf {x:.4f} 708 Td ({text}) Tj ET"
    return f"q {clip[0]} 702 {clip[1] - clip[0]} 20 re W n {op} Q" if clip else op


NAME = "Matthew C. & Elizabeth"


def overflowing_glyph(second, visible=3.0, font="helv"):
    """The real listing's form: the name set in one text object up to the last glyph that fits,
    then the overflowing glyph ("b") alone, clipped to its cell, `visible` points of it left of
    the rule; then the next cell's text in a new text object."""
    lead = "Matthew C. & Eliza"
    x = 200 - visible
    glyph = shown(x, "b", (60, 200)).replace("/helv", f"/{font}")
    return [shown(x - pymupdf.get_text_length(lead, **HELV), lead), glyph, shown(200.5, second)]


def clipped_cells(second, visible=pymupdf.get_text_length("b", **HELV)):
    """Each cell's whole text clipped to its cell, `visible` points of the name's "b" left of
    the rule (the whole "b" by default)."""
    x = 200 - visible - pymupdf.get_text_length("Matthew C. & Eliza", **HELV)
    return [shown(x, NAME, (60, 200)), shown(200.5, second, (200, 400))]


def second_row(td, tmp_path, pdf):
    doc = parsed(td, pdf)
    assert_each_glyph_once(doc, tmp_path / "t.docx")
    [table] = doc.pages[0].meta_list
    assert [c.text for c in table.lines[0].boxs] == ["Name", "Address"]
    return [c.text for c in table.lines[1].boxs]


ADDRESS = "2165 Princeton Ave"
TURNED = pytest.mark.parametrize("turned", [False, True], ids=["upright", "turned"])


@TURNED
@pytest.mark.parametrize("second", [ADDRESS, "Y", "5", "-"])
def test_a_glyph_clipped_alone_at_its_rule_ends_its_cell_there(td, tmp_path, turned, second):
    """The clipped glyph and the next cell's text are one text operation each; however many
    glyphs either shows, the run parts at the rule between them."""
    got = second_row(td, tmp_path, listing_pdf(*overflowing_glyph(second), turned=turned))
    assert got == ["Matthew C. & Elizab", second]


@pytest.mark.parametrize("visible", [0.5, 3.0])
def test_a_glyph_clipped_alone_parts_its_run_set_down_the_page(td, tmp_path, visible):
    """The listing set sideways on an upright page: its rows run down the page, and the
    clipped glyph is cut along them."""
    pdf = listing_pdf(*overflowing_glyph(ADDRESS, visible), sideways=True)
    doc = parsed(td, pdf)
    assert_each_glyph_once(doc, tmp_path / "t.docx")
    [table] = doc.pages[0].meta_list
    assert sorted(c.text for row in table.lines for c in row.boxs) == sorted(
        ["Name", "Address", "Matthew C. & Elizab", ADDRESS])


@TURNED
@pytest.mark.parametrize("second", ["Y", "5", "-"])
def test_a_cell_clipped_at_its_rule_parts_from_a_one_glyph_value(td, tmp_path, turned, second):
    got = second_row(td, tmp_path, listing_pdf(*clipped_cells(second), turned=turned))
    assert got == ["Matthew C. & Elizab", second]


@TURNED
@pytest.mark.parametrize("visible", [0.5, 1.0])
@pytest.mark.parametrize("form", [overflowing_glyph, clipped_cells],
                         ids=["glyph clipped alone", "cells clipped"])
def test_a_sliver_of_a_clipped_glyph_lies_on_the_side_it_shows(
        td, tmp_path, turned, visible, form):
    """Less than half of the glyph shows left of the rule: MuPDF keeps its whole box, whose
    centre lies past the rule, but what shows of it lies left of the rule."""
    got = second_row(td, tmp_path, listing_pdf(*form(ADDRESS, visible), turned=turned))
    assert got == ["Matthew C. & Elizab", ADDRESS]


@TURNED
def test_a_clipped_glyph_that_shows_no_ink_still_ends_its_cell(td, tmp_path, turned):
    """0.3 pt of the overflowing "h" lies inside the clip, short of its ink: the page shows
    nothing of it, but its clip ends the cell at the rule, between "Smyt" and a one-glyph
    value that touches it."""
    lead = "Jonathan P. Vanderbilt-Smyt"
    x = 200 - 0.3
    ops = [shown(x - pymupdf.get_text_length(lead, **HELV), lead), shown(x, "h", (60, 200)),
           shown(200.5, "Y")]
    pdf = listing_pdf(*ops, turned=turned)
    kept = "Smyth" in pymupdf.open("pdf", pdf)[0].get_text()
    assert second_row(td, tmp_path, pdf) == [lead + "h" * kept, "Y"]


def test_a_clipped_glyph_in_a_span_of_its_own_goes_to_the_side_it_shows(td, tmp_path):
    """Set in another font, the clipped glyph is a text box of its own whose centre lies in
    the next cell: it goes to the cell its visible part lies in."""
    pdf = pymupdf.open("pdf", listing_pdf(*overflowing_glyph(ADDRESS, 1.0, font="tiro")))
    pdf[0].insert_font(fontname="tiro")
    got = second_row(td, tmp_path, pdf.tobytes())
    assert got == ["Matthew C. & Elizab", ADDRESS]


@TURNED
@pytest.mark.parametrize("through", [False, True], ids=["between glyphs", "through a glyph"])
def test_a_word_set_a_glyph_a_text_object_stays_whole_across_a_rule(
        td, tmp_path, turned, through):
    """No clip: a rule between "Tot" and "al" (or through the "t") does not part the word."""
    width = [pymupdf.get_text_length(c, **HELV) for c in "Total"]
    x = 200 - sum(width[:3]) - (-1.0 if through else 0.2)
    ops = []
    for c, w in zip("Total", width):
        ops.append(shown(x, c))
        x += w
    assert second_row(td, tmp_path, listing_pdf(*ops, turned=turned)) == ["Total", ""]


def test_only_pages_with_text_across_a_rule_read_how_their_text_is_shown(
        td, monkeypatch, tmp_path):
    """The page's text operations and clips are read (each a run of its content) only where a
    table's text touches across a drawn rule or a rule runs through a glyph."""
    runs = []
    run_page = pymupdf.mupdf.fz_run_page
    monkeypatch.setattr(pymupdf.mupdf, "fz_run_page",
                        lambda *a: runs.append(1) or run_page(*a))
    plain = listing_pdf(shown(64, "Matthew C."), shown(204, ADDRESS))
    parsed(td, plain)
    assert runs == []
    assert second_row(td, tmp_path, listing_pdf(*overflowing_glyph(ADDRESS))) == [
        "Matthew C. & Elizab", ADDRESS]
    assert len(runs) == 2  # the trace and the clips, once for the page


def test_a_page_without_its_text_operations_parts_as_its_glyphs_say(td):
    """A page analysed by a caller's own reading, with no PDF page behind it: nothing tells
    where its texts part but their glyphs, which touch."""
    class Given(td.Page):
        def get_base_metas(self):
            self.grid = np.zeros((200, 200), np.int64)
            return []

    page = Given(None, 0, 0, 0, 200, 200)
    with contextlib.redirect_stdout(io.StringIO()):
        page.parse()
    t = given_table(td, [td.Char(c, x, 8, x + 6, 20) for c, x in zip("abcdefg", range(19, 61, 6))])
    t.page = page
    t.layout()
    assert [[c.text for c in row.boxs] for row in t.lines] == [["abcdefg"]]


def landscape_table():
    """A 3 x 3 ruled table on a landscape page whose middle row is one run, each word in its
    column."""
    pdf = pymupdf.open()
    pdf.new_page(width=842, height=595)
    pdf[0].show_pdf_page(pdf[0].rect, pymupdf.open("pdf", table_pdf(
        [full(x) for x in XS[1:3]],
        [one_run(142, (64, "alpha"), (206, "beta"), (346, "gamma"))])), 0, clip=(0, 0, 842, 595))
    return pdf


@pytest.mark.parametrize("rotate", [90, -90])
def test_a_run_set_down_the_page_parts_at_the_rules_across_it(td, tmp_path, rotate):
    """A landscape table placed sideways on an upright page: its rows run down the page."""
    pdf = pymupdf.open()
    page = pdf.new_page(width=595, height=842)
    page.show_pdf_page(page.rect, landscape_table(), 0, rotate=rotate)
    doc = parsed(td, pdf.tobytes())
    assert_each_glyph_once(doc, tmp_path / "t.docx")
    [table] = doc.pages[0].meta_list
    texts = [c.text for row in table.lines for c in row.boxs]
    assert {"alpha", "beta", "gamma"} <= set(texts)
    assert len(texts) == 9


def test_a_sideways_table_on_a_turned_page_read_unturned_parts(td, tmp_path):
    """A page turned by /Rotate whose body text stands upright in the unrotated frame is read
    in that frame, where the rows of its sideways table run down the page."""
    pdf = pymupdf.open()
    page = pdf.new_page(width=595, height=842)
    page.show_pdf_page(pymupdf.Rect(40, 420, 555, 800), landscape_table(), 0, rotate=90)
    for k in range(12):
        page.insert_text((60, 80 + 25 * k), f"Body line {k} of the report, read upright as set.",
                         fontsize=11)
    page.set_rotation(90)
    doc = parsed(td, pdf.tobytes())
    assert_each_glyph_once(doc, tmp_path / "t.docx")
    [table] = [m for m in doc.pages[0].meta_list if type(m) is td.Table]
    texts = [c.text for row in table.lines for c in row.boxs]
    assert {"alpha", "beta", "gamma"} <= set(texts)


def test_pieces_of_a_run_put_back_into_one_cell_keep_the_space_between(td):
    """A run whose first word lies left of the table, in no cell: it stays with the run's own
    cell (the middle one, which holds the run's centre), where it meets that cell's piece
    with the space between them."""
    g = np.zeros((32, 122), np.int64)
    g[:2], g[30:] = 1, 1
    for x in (0, 40, 80, 120):
        g[:, x:x + 2] = 1
    t = td.Table(None, [], 0, 0, 121, 31)
    t.grid, t.binary = g, np.zeros(g.shape, np.uint8)
    chars = []
    for x, word in [(-30, "Note "), (5, "alpha "), (45, "beta "), (85, "gamma")]:
        chars += [td.Char(c, x + 6 * k, 8, x + 6 * (k + 1), 20) for k, c in enumerate(word)]
    t.boxs = [td.Box(chars, -30, 8, 115, 20)]  # its centre in the middle cell
    t.layout()
    assert [[c.text for c in row.boxs] for row in t.lines] == [["alpha", "Note beta", "gamma"]]


def given_table(td, chars, top=8, bottom=20):
    """A 1 x 2 table whose window is given, its column rule at x 40, holding one box of
    `chars` from row `top` to `bottom`."""
    g = np.zeros((32, 82), np.int64)
    g[:2], g[30:], g[:, :2], g[:, 40:42], g[:, 80:] = 1, 1, 1, 1, 1
    t = td.Table(None, [], 0, 0, 81, 31)
    t.grid, t.binary = g, np.zeros(g.shape, np.uint8)
    t.boxs = [td.Box(chars, 20, top, 62, bottom)]
    return t


@pytest.mark.parametrize("top, bottom, nan, cells", [
    (14, 14.5, None, ["ab", "cd"]),        # flat glyph boxes: the line is measured by its row
    (14, 14, None, ["ab", "cd"]),
    (8, 20, (1, "x"), ["ab", "cd"]),       # 'b', facing the gap, without a place
    (8, 20, (3, "r"), ["ab", "cd"]),       # 'c'
    (8, 20, (2, "y"), ["ab", "cd"]),       # the space
], ids=["flat", "no height", "NaN before the gap", "NaN after the gap", "NaN space"])
def test_flat_glyphs_and_glyphs_without_a_place_part_like_any(td, top, bottom, nan, cells):
    chars = [td.Char(c, x, top, x + 6, bottom) for c, x in zip("ab cd", [20, 26, 32, 50, 56])]
    if nan:
        setattr(chars[nan[0]], nan[1], math.nan)
    t = given_table(td, chars, top, bottom)
    t.layout()
    assert [[c.text for c in row.boxs] for row in t.lines] == [cells]


def test_a_layout_keeps_its_rules_while_a_box_sets_the_window_anew(td):
    """Reading a box can run a caller's code, which may give the table a new window (and so
    forget the rules drawn under the old one) while the layout reads the boxes: the layout
    goes on with the rules it read, and the new window serves the next one."""
    chars = [td.Char(c, x, 8, x + 6, 20) for c, x in zip("ab cd", [20, 26, 32, 50, 56])]

    class Rewindowing(td.Box):
        @property
        def chars(self):
            t.grid = np.zeros((32, 82), np.int64)
            return chars

    t = given_table(td, [])
    t.boxs = [Rewindowing(chars, 20, 8, 62, 20)]
    t.layout()
    assert [[c.text for c in row.boxs] for row in t.lines] == [["ab", "cd"]]


def test_asking_the_page_survives_a_caller_dropping_it(td):
    """Reading the page's PDF page can run a caller's code, which may drop the last hold on
    the page while the layout asks it which text operations show the table's characters."""
    pdf = pymupdf.open()
    pdf.new_page(width=200, height=200).insert_text((20, 20), "hello", fontsize=10)

    class Dropping(td.Page):
        table = None

        @property
        def own(self):
            own = td.Page.own.__get__(self)
            if Dropping.table is not None:
                Dropping.table.page, Dropping.table = None, None
            return own

    page = Dropping(pdf, 0, 0, 0, 200, 200)
    td.Page.own.__set__(page, pdf[0])
    with contextlib.redirect_stdout(io.StringIO()):
        page.parse()
    page.meta_list = []
    t = given_table(td, [td.Char(c, x, 8, x + 6, 20) for c, x in zip("abcdefg", range(19, 61, 6))])
    t.page = page
    Dropping.table = t
    del page
    t.layout()
    assert [[c.text for c in row.boxs] for row in t.lines] == [["abcdefg"]]


def random_crossing_grid(rng):
    """A grid of 2 to 4 rows and columns of 2-px rules with pieces of rules left out (merged
    areas, some crossing), and 1 to 8 one-letter boxes anywhere on it."""
    rows, cols = rng.randint(2, 4), rng.randint(2, 4)
    h, w = 30 * rows + 2, 40 * cols + 2
    g = np.zeros((h, w), np.int64)
    for y in range(0, h, 30):
        g[y:y + 2] = 1
    for x in range(0, w, 40):
        g[:, x:x + 2] = 1
    for _ in range(rng.randint(1, 8)):
        if rng.random() < 0.5:
            i, j = rng.randint(1, rows - 1), rng.randint(0, cols - 1)
            g[30 * i:30 * i + 2, 40 * j + 2:40 * j + 40] = 0
        else:
            i, j = rng.randint(0, rows - 1), rng.randint(1, cols - 1)
            g[30 * i + 2:30 * i + 30, 40 * j:40 * j + 2] = 0
    boxes = []
    for k in range(rng.randint(1, 8)):
        x, y = rng.uniform(3, w - 14), rng.uniform(3, h - 14)
        boxes.append(td_box("ABCDEFGH"[k], x, y, x + 10, y + 10))
    return g, boxes


def td_box(text, x0, y0, x1, y1):
    import tessarik.document as td
    return td.Box([td.Char(text, x0, y0, x1, y1)], x0, y0, x1, y1)


def test_every_character_lies_in_its_cell_and_no_row_or_column_is_left_empty(td):
    """Merged areas that cross are cut back, the text lying in the places they give up moves
    to the cells that hold them, and only then are rows and columns without text dropped."""
    # The listed seeds are grids where pruning before the text moved failed: a row kept with no
    # text, or text left in a cell that no longer holds its place.
    for seed in [*range(500), 1803, 4954, 5467, 6451, 8021, 10005, 10333, 11886]:
        g, boxes = random_crossing_grid(random.Random(seed))
        t = td.Table(None, [], 0, 0, g.shape[1] - 1, g.shape[0] - 1)
        t.grid, t.binary = g, np.zeros(g.shape, np.uint8)
        t.boxs = list(boxes)
        t.layout()
        held = [ch.str for row in t.lines for c in row.boxs for ch in c.chars]
        assert sorted(held + [b.text for b in t.boxs]) == sorted(b.text for b in boxes), seed
        for row in t.lines:
            assert any(c.chars for c in row.boxs), f"seed {seed}: a row without text"
            for c in row.boxs:
                for ch in c.chars:
                    cx, cy = (ch.x + ch.r) / 2, (ch.y + ch.b) / 2
                    assert c.x <= cx <= c.r and c.y <= cy <= c.b, f"seed {seed}: {ch.str}"
        for j in range(t.cols):
            assert any(row.boxs[j].chars for row in t.lines), f"seed {seed}: an empty column"
