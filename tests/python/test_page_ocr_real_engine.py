"""The OCR road with a real engine: a page of Chinese text drawn with PyMuPDF's CJK font,
rendered to PNG, loaded as a scan and parsed, read by PP-OCR models (through RapidOCR)."""
import sys

import cv2
import numpy as np
import pymupdf
import pytest

import image_pages
from ocr_pages import unkept_lines

# RapidOCR's releases run on Python 3.12 at the most; anywhere else the engine must be there.
pytestmark = pytest.mark.skipif(sys.version_info >= (3, 13),
                                reason="RapidOCR runs on Python 3.12 at the most")

TITLE = "1.2 系统总体设计"
PARAGRAPH = [
    "本系统用于从扫描文件中提取版面结构，包括标",
    "题、段落、表格和图片等元素，并将识别结果导",
    "出为文本和网页格式。页面图像先经过文字识别",
    "再进行版面分析。",
]
CELLS = [["名称", "数量", "单价"], ["纸张", "12", "3.5"], ["墨盒", "4", "86"]]


@pytest.fixture(scope="module")
def engine():
    from rapid_engine import Paddle26

    return Paddle26()


def scan(path):
    """An A4 page at 96 dots per inch, its text in the upper third: the title, a paragraph of
    four lines and a ruled table low enough (under a fifteenth of the page) to stay a table."""
    doc = pymupdf.open()
    page = doc.new_page(width=595, height=842)
    page.insert_text((40, 50), TITLE, fontname="china-s", fontsize=16)
    y = 85
    for line in PARAGRAPH:
        page.insert_text((40, y), line, fontname="china-s", fontsize=12)
        y += 20
    xs = [60, 160, 260, 360]
    ys = [y + 10 + 16 * i for i in range(len(CELLS) + 1)]
    for x in xs:
        page.draw_line((x, ys[0]), (x, ys[-1]), width=1)
    for row_top in ys:
        page.draw_line((xs[0], row_top), (xs[-1], row_top), width=1)
    for i, row in enumerate(CELLS):
        for j, text in enumerate(row):
            page.insert_text((xs[j] + 30, ys[i] + 12), text, fontname="china-s", fontsize=10)
    page.get_pixmap(matrix=pymupdf.Matrix(96 / 72, 96 / 72)).save(str(path))
    return str(path)


def differences(read, drawn):
    """Characters to insert, delete or replace to turn `read` into `drawn`, blanks ignored."""
    a, b = "".join(read.split()), "".join(drawn.split())
    row = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        prev, row[0] = row[0], i
        for j, cb in enumerate(b, 1):
            prev, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, prev + (ca != cb))
    return row[-1]


def parsed(td, monkeypatch, engine, path):
    """The one page of the scan at `path`, parsed; the engine's every line is in its text."""
    monkeypatch.setattr(td, "ocr_engine", engine)
    calls = len(engine.answers)
    doc = td.Document.load_from_images([path])
    doc.parse()
    (page,) = doc.pages
    assert unkept_lines(page.text, engine.read(calls)) == []
    return page


def test_a_chinese_scan_is_read_into_title_paragraph_and_table(td, monkeypatch, tmp_path,
                                                                engine):
    calls = len(engine.answers)
    page = parsed(td, monkeypatch, engine, scan(tmp_path / "scan.png"))
    assert [type(m).__name__ for m in page.meta_list] == ["Title", "Paragraph", "Table"]
    title, paragraph, table = page.meta_list
    assert differences(title.text, TITLE) <= 1 and title.level == 2
    # Every drawn line was read, as one line of the paragraph, with at most a slip or two.
    assert len(paragraph.lines) == len(PARAGRAPH)
    for line, drawn in zip(paragraph.lines, PARAGRAPH):
        assert differences(line.text, drawn) <= 2, (line.text, drawn)
    assert differences(paragraph.text, "".join(PARAGRAPH)) <= 4
    cells = [[cell.text for cell in row.boxs] for row in table.lines]
    assert [len(row) for row in cells] == [len(row) for row in CELLS]
    assert sum(differences(r, d) for row, drawn in zip(cells, CELLS)
               for r, d in zip(row, drawn)) <= 2, cells
    # The page is taller than 1000 rows at zoom 3: its empty lower half was read as such.
    assert len(engine.answers) == calls + 2 and engine.answers[-1] == [None]


ABOVE = ["扫描页面上的图片常常与正文并排放置，文字", "环绕在图片的一侧，版面分析需要保留这些文"]
BESIDE = ["图片左侧的正文逐行排列", "每一行都由文字识别读出", "版面分析不应丢掉任何一行",
          "即使这些行紧挨着图片"]
BELOW = "图片下方的段落继续正文，直到页面结束为止。"


def scan_with_picture(path):
    """A paragraph, four short lines beside a picture on their right, and a line below."""
    doc = pymupdf.open()
    page = doc.new_page(width=595, height=842)
    y = 50
    for line in ABOVE + BESIDE:
        page.insert_text((40, y), line, fontname="china-s", fontsize=12)
        y += 20
    top = 50 + 20 * len(ABOVE) - 8
    picture = image_pages.picture(np.full((200, 260, 3), 255, np.uint8), 0, 0, 260, 200)
    page.insert_image(pymupdf.Rect(320, top, 555, top + 90),
                      stream=cv2.imencode(".png", picture)[1].tobytes())
    page.insert_text((40, top + 110), BELOW, fontname="china-s", fontsize=12)
    page.get_pixmap(matrix=pymupdf.Matrix(96 / 72, 96 / 72)).save(str(path))
    return str(path)


def test_lines_beside_a_picture_are_all_kept(td, monkeypatch, tmp_path, engine):
    page = parsed(td, monkeypatch, engine, scan_with_picture(tmp_path / "scan.png"))
    # In reading order: the paragraph, the lines beside the picture, each a paragraph of its
    # own, the line below.
    texts = [m.text for m in page.meta_list if m.text]
    assert differences("".join(texts), "".join(ABOVE + BESIDE) + BELOW) <= 4, texts
    assert all(any(differences(text, line) <= 2 for text in texts) for line in BESIDE), texts


HEADER = [("项目", 0, 0, 2, 1), ("2023年", 0, 1, 1, 2), ("2024年", 0, 3, 1, 2),
          ("收入", 1, 1, 1, 1), ("利润", 1, 2, 1, 1),
          ("收入", 1, 3, 1, 1), ("利润", 1, 4, 1, 1)]
BODY = [["纸张", "120", "35", "136", "41"], ["墨盒", "86", "22", "90", "25"],
        ["打印机", "540", "96", "602", "118"], ["扫描仪", "310", "57", "335", "63"],
        ["显示器", "780", "140", "815", "152"], ["键盘", "64", "12", "70", "14"],
        ["鼠标", "48", "9", "51", "10"], ["合计", "1948", "371", "2099", "423"]]


def bar_chart(page, top):
    """A chart of light bars outlined in black on an axis, from row `top` to `top` + 170, and
    a caption under it."""
    page.draw_line((100, top + 170), (460, top + 170), width=1)
    page.draw_line((100, top), (100, top + 170), width=1)
    for k, h in enumerate([90, 140, 110, 160, 70]):
        x = 125 + 68 * k
        page.draw_rect((x, top + 170 - h, x + 40, top + 170), color=(0, 0, 0),
                       fill=(0.8, 0.85, 0.95), width=0.75)
    page.insert_text((200, top + 195), "图1 年度销售额", fontname="china-s", fontsize=10)


def scan_with_report_table(path, chart=False):
    """An A4 page at 96 dots per inch: a heading, a ruled table of two header rows (their
    first cell over both, each year over two columns) and eight body rows, taller than a
    fifteenth of the page, its outer border 1.5 points wide, and a note under it; with
    `chart`, a bar chart above the heading."""
    doc = pymupdf.open()
    page = doc.new_page(width=595, height=842)
    shift = 0
    if chart:
        bar_chart(page, 50)
        shift = 230
    page.insert_text((60, 60 + shift), "表1 主要产品销售情况", fontname="china-s", fontsize=12)
    xs = [60, 160, 240, 320, 400, 480]
    ys = [75 + shift + 18 * i for i in range(len(BODY) + 3)]
    cells = HEADER + [(text, i + 2, j, 1, 1) for i, row in enumerate(BODY)
                      for j, text in enumerate(row)]
    for _, i, j, rs, cs in cells:  # every cell's sides, so merged cells have no inner rule
        x0, y0, x1, y1 = xs[j], ys[i], xs[j + cs], ys[i + rs]
        for a, b in (((x0, y0), (x1, y0)), ((x0, y1), (x1, y1)), ((x0, y0), (x0, y1)),
                     ((x1, y0), (x1, y1))):
            page.draw_line(a, b, width=0.6)
    page.draw_rect((xs[0], ys[0], xs[-1], ys[-1]), width=1.5)
    for text, i, j, rs, cs in cells:
        y = (ys[i] + ys[i + rs]) / 2 + 4
        font = "helv" if text.isascii() else "china-s"  # figures set in a Latin font
        page.insert_text((xs[j] + 8, y), text, fontname=font, fontsize=10)
    page.insert_text((60, ys[-1] + 16), "注：单位为万元。", fontname="china-s", fontsize=10)
    page.get_pixmap(matrix=pymupdf.Matrix(96 / 72, 96 / 72)).save(str(path))
    return str(path), cells


@pytest.mark.parametrize("chart", [False, True], ids=["alone", "under a bar chart"])
def test_a_tall_ruled_table_is_read_into_its_cells(td, monkeypatch, tmp_path, engine, chart):
    path, drawn = scan_with_report_table(tmp_path / "scan.png", chart)
    page = parsed(td, monkeypatch, engine, path)
    graphs = [m for m in page.meta_list if isinstance(m, td.Graph)]
    (table,) = [m for m in page.meta_list if isinstance(m, td.Table)]
    # A chart of thin lines is a picture above the table, apart from it.
    assert len(graphs) == chart and all(g.b < table.y for g in graphs)
    assert (table.rows, table.cols) == (len(BODY) + 2, 5)
    read = {}
    for i, line in enumerate(table.lines):
        for j, cell in enumerate(line.boxs):
            if cell.row_span and cell.col_span:
                read[i, j] = (cell.text, cell.row_span, cell.col_span)
    assert sorted(read) == sorted((i, j) for _, i, j, _, _ in drawn)
    slips = sum(differences(read[i, j][0], text) for text, i, j, _, _ in drawn)
    assert slips <= 2, read
    assert all(read[i, j][1:] == (rs, cs) for _, i, j, rs, cs in drawn)
    others = [m for m in page.meta_list if not isinstance(m, td.Graph)]
    if chart:
        assert differences(others.pop(0).text, "图1年度销售额") <= 1
    texts = [m.text for m in others]
    assert differences(texts[0], "表1主要产品销售情况") <= 1 and others[1] is table
    assert differences(texts[-1], "注：单位为万元。") <= 1


LABELLED = [("Other operating income", "12.5"), ("Net profit", "1 234 567"), ("营业外收入", "1 234.5")]


def scan_of_labelled_values(path):
    """Lines of a label and, a gap of 8 points after it, a value: gaps the engine reads across
    into one line. Returns the path and, for each line, where its label ends and its value
    begins in pixels of the zoom-3 render."""
    doc = pymupdf.open()
    page = doc.new_page(width=595, height=842)
    edges = []
    for i, (label, value) in enumerate(LABELLED):
        y = 100 + 30 * i
        cjk = any(ord(c) >= 0x2E80 for c in label)
        width = 12 * len(label) if cjk else pymupdf.get_text_length(label, "helv", 12)
        page.insert_text((60, y), label, fontname="china-s" if cjk else "helv", fontsize=12)
        page.insert_text((60 + width + 8, y), value, fontname="helv", fontsize=12)
        edges.append(((60 + width) * 3, (60 + width + 8) * 3))
    page.get_pixmap(matrix=pymupdf.Matrix(96 / 72, 96 / 72)).save(str(path))
    return str(path), edges


def test_the_characters_of_a_line_read_across_a_gap_lie_on_their_glyphs(td, monkeypatch,
                                                                        tmp_path, engine):
    """A line the engine reads across a gap (with or without a space for it): sharing the
    line's width evenly would move the label's end into the gap and the value's digits far
    from theirs; on the ink the label ends where it is drawn and the value begins there."""
    path, edges = scan_of_labelled_values(tmp_path / "scan.png")
    page = parsed(td, monkeypatch, engine, path)
    lines = [line for m in page.meta_list for line in m.lines if line.chars]
    assert len(lines) == len(LABELLED)
    for line, (label_end, value_start) in zip(sorted(lines, key=lambda l: l.y), edges):
        chars = [c for c in line.chars if not c.str.isspace()]
        first_digit = next(k for k, c in enumerate(chars) if c.str.isdigit())
        assert chars[first_digit - 1].r == pytest.approx(label_end, abs=6), line.text
        assert chars[first_digit].x == pytest.approx(value_start, abs=6), line.text
