"""ImageLayout.layout_parse then fill_boxs on drawn page images (A4 at zoom 3), read by an
OCR engine that finds the ink blobs: pictures, column strips, ruled and borderless tables,
rules, titles and paragraphs, with the text in the right elements."""
import numpy as np
import pytest

from ocr_pages import BlobEngine, Sheet, page_for

ROWS, COLS = 2526, 1785
CELLS = [[f"r{i}c{j}" for j in range(3)] for i in range(3)]


@pytest.fixture
def analyse(td, monkeypatch):
    """Lays out the sheet's image and pours in what the engine reads of it."""

    def run(sheet):
        monkeypatch.setattr(td, "ocr_engine", BlobEngine(sheet))
        page = page_for(td, sheet)
        boxs = td.utils.get_text_boxs(sheet.img)
        lay = td.ImageLayout(None, sheet.img, page)
        lay.layout_parse()
        lay.fill_boxs(boxs)
        return lay

    return run


def kinds(lay):
    return [type(m).__name__ for m in lay.meta_list]


def matrix(table):
    return [[cell.text for cell in line.boxs] for line in table.lines]


def words_between(sheet, y0, y1, x0=0, x1=COLS):
    """The labels drawn with their centre in the rectangle, in drawing order, joined."""
    return "".join(t for a, b, c, d, t in sheet.labels
                   if y0 <= (b + d) / 2 < y1 and x0 <= (a + c) / 2 < x1)


def words(element):
    """An element's text without the spaces the engine puts between the words of a line."""
    return element.text.replace(" ", "")


def test_a_blank_page_gives_no_element(td, analyse):
    sheet = Sheet(ROWS, COLS)
    lay = analyse(sheet)
    assert lay.meta_list == []
    assert lay.grid.dtype == np.int64 and lay.grid.shape == (ROWS, COLS) and not lay.grid.any()
    assert lay.block_binary.dtype == np.uint8 and not lay.block_binary.any()
    assert (sheet.img == 255).all()


def test_one_column_of_paragraphs_under_a_numbered_heading(td, analyse):
    sheet = Sheet(ROWS, COLS)
    sheet.text(120, 140, "1.2 Scope", 1.2)
    y = sheet.paragraph(120, 1665, 200, 4, seed=1)
    sheet.paragraph(120, 1665, y + 40, 3, seed=2)
    lay = analyse(sheet)
    assert kinds(lay) == ["Title", "Paragraph", "Paragraph"]
    title, first, second = lay.meta_list
    assert title.text == "1.2 Scope" and title.level == 2
    assert words(first) == words_between(sheet, 200, y)
    assert words(second) == words_between(sheet, y, ROWS)
    # One strip: the lines tile the page's text rows, from the top of the first to just below
    # the last, and the masks are the layout's own.
    assert first.lines[0].y == title.b
    assert 100 < title.y < 140 and y + 150 < second.lines[-1].b == second.b < y + 200
    assert lay.grid.shape == lay.block_binary.shape == (ROWS, COLS)
    assert all(m.page is lay.page for m in lay.meta_list)


def test_two_columns_are_laid_out_apart_and_the_page_gets_no_masks(td, analyse):
    sheet = Sheet(ROWS, COLS)
    y = sheet.paragraph(100, 820, 100, 5, seed=1)
    sheet.paragraph(100, 820, y + 30, 4, seed=2)
    sheet.paragraph(960, 1680, 100, 6, seed=3)
    lay = analyse(sheet)
    assert lay.grid is None and lay.block_binary is None
    cut = 888  # the middle of the gap between the columns' smeared ink
    left = [m for m in lay.meta_list if m.x < cut]
    right = [m for m in lay.meta_list if m.x >= cut]
    assert lay.meta_list == left + right and len(left) == 2 and len(right) == 1
    assert [m.y for m in left] == sorted(m.y for m in left)
    # The second strip's elements and their lines are moved by the first strip's width.
    assert right[0].x > 900 and all(line.x > 900 for line in right[0].lines)
    assert "".join(words(m) for m in left) == words_between(sheet, 0, ROWS, 0, cut)
    assert words(right[0]) == words_between(sheet, 0, ROWS, cut, COLS)


def test_a_picture_with_its_caption_is_taken_out_of_the_image(td, analyse):
    sheet = Sheet(ROWS, COLS)
    y = sheet.paragraph(120, 1665, 100, 3, seed=1)
    sheet.picture(400, y + 30, 1300, y + 630)
    sheet.text(600, y + 680, "Figure 1 a picture")
    sheet.paragraph(120, 1665, y + 760, 3, seed=2)
    lay = analyse(sheet)
    assert kinds(lay) == ["Paragraph", "Graph", "Paragraph"]
    g = lay.meta_list[1]
    x0, y0, x1, y1 = (int(v) for v in (g.x, g.y, g.r, g.b))
    assert x0 <= 400 and y0 <= y + 30 and x1 >= 1300 and y1 > y + 660  # caption included
    assert g.img_id is None and g.text == "Figure 1 a picture"
    # Whitened and cleared, one row and column past the region included.
    assert (lay.img[y0:y1 + 1, x0:x1 + 1] == 255).all()
    assert not lay.binary[y0:y1 + 1, x0:x1 + 1].any()
    assert words(lay.meta_list[2]) == words_between(sheet, y + 760, ROWS)


def test_an_image_of_another_size_than_its_ink_mask_is_refused(td):
    """The image tells solid dark areas from rules pixel for pixel of the mask: one set anew
    at another size is no image of that mask."""
    lay = td.ImageLayout(None, np.full((300, 200, 3), 255, np.uint8))
    lay.img = np.full((150, 200, 3), 255, np.uint8)
    with pytest.raises(ValueError, match=r"img must have the ink mask's shape \(300, 200\), "
                                         r"got \(150, 200\)"):
        lay.layout_parse()


@pytest.mark.parametrize("img", [
    np.full((300, 200), 255, np.uint8),           # grey
    np.full((300, 200, 1), 255, np.uint8),        # grey with a channel axis
    np.full((300, 200, 3), 255.0, np.float32),    # colour, not 8-bit
    np.full((300, 200, 3), 65535, np.uint16),
    np.full((300, 200, 2), 255, np.uint8),
], ids=["grey", "grey-1-channel", "float32", "uint16", "2-channel"])
def test_an_image_set_anew_that_is_not_8_bit_colour_is_refused_by_name(td, img):
    """The constructor reads only 8-bit colour; an image set anew in its place is held to the
    same and refused before the layout changes anything."""
    lay = td.ImageLayout(None, np.full((300, 200, 3), 255, np.uint8))
    lay.img = img
    binary = lay.binary.copy()
    with pytest.raises(TypeError, match=r"img must be an 8-bit blue-green-red image "
                                        r"\(rows x columns x 3, or x 4 with alpha\), got a "
                                        rf"{img.ndim}-D {img.dtype} array of shape"):
        lay.layout_parse()
    assert lay.meta_list == [] and np.array_equal(lay.binary, binary)


def test_an_image_set_anew_with_alpha_is_read_as_its_colours(td):
    """An alpha channel is left unread, as the constructor leaves it: the same pictures, whitened
    in all four channels of the region."""
    sheet = Sheet(ROWS, COLS)
    sheet.paragraph(120, 1665, 100, 3, seed=1)
    sheet.picture(400, 400, 1300, 1000)
    plain = td.ImageLayout(None, sheet.img.copy())
    plain.layout_parse()
    lay = td.ImageLayout(None, sheet.img.copy())
    alpha = np.full((ROWS, COLS, 1), 7, np.uint8)
    lay.img = np.concatenate([sheet.img, alpha], axis=2)
    lay.layout_parse()
    rects = lambda l: [(type(m).__name__, m.x, m.y, m.r, m.b) for m in l.meta_list]
    assert rects(lay) == rects(plain) and "Graph" in [k for k, *_ in rects(lay)]
    assert np.array_equal(lay.img[..., :3], plain.img)
    assert (lay.img[..., 3] != 7).any()


def test_a_ruled_table_gets_its_cells_and_their_texts(td, analyse):
    sheet = Sheet(ROWS, COLS)
    y = sheet.paragraph(120, 1665, 100, 3, seed=1)
    sheet.ruled_table([300, 700, 1100, 1500], [y + 20, y + 70, y + 120, y + 170], CELLS)
    sheet.paragraph(120, 1665, y + 220, 3, seed=2)
    lay = analyse(sheet)
    assert kinds(lay) == ["Paragraph", "Table", "Paragraph"]
    t = lay.meta_list[1]
    assert matrix(t) == CELLS and (t.rows, t.cols) == (3, 3) and t.boxs == []
    x, top = int(t.x), int(t.y)
    assert np.shares_memory(t.grid, lay.grid)
    assert np.array_equal(t.grid, lay.grid[top:int(t.b) + 1, x:int(t.r) + 1])
    assert words(lay.meta_list[0]) == words_between(sheet, 0, y)


def test_a_table_of_three_rules_becomes_one_table(td, analyse):
    sheet = Sheet(ROWS, COLS)
    sheet.paragraph(120, 1665, 100, 3, seed=1)
    bottom = sheet.three_rule_table(200, 1600, 300, [300, 800, 1300], ["h0", "h1", "h2"], CELLS)
    sheet.paragraph(120, 1665, bottom + 30, 3, seed=2)
    lay = analyse(sheet)
    assert kinds(lay) == ["Paragraph", "Table", "Paragraph"]
    assert matrix(lay.meta_list[1]) == [["h0", "h1", "h2"]] + CELLS


def test_a_borderless_table_spans_the_strip(td, analyse):
    sheet = Sheet(ROWS, COLS)
    y = sheet.paragraph(120, 1665, 100, 3, seed=1)
    texts = [[f"r{i}c{j}" for j in range(3)] for i in range(4)]
    for i, row in enumerate(texts):
        for j, x in enumerate([200, 800, 1400]):
            sheet.text(x, y + 60 + 60 * i, row[j])
    sheet.paragraph(120, 1665, y + 300, 3, seed=2)
    lay = analyse(sheet)
    assert kinds(lay) == ["Paragraph", "Table", "Paragraph"]
    t = lay.meta_list[1]
    assert (t.x, t.r) == (0, COLS) and matrix(t) == texts
    assert np.shares_memory(t.grid, lay.grid)
    assert np.array_equal(t.grid, lay.grid[int(t.y):int(t.b) + 1])


def test_a_single_rule_between_paragraphs_becomes_a_line(td, analyse):
    sheet = Sheet(ROWS, COLS)
    y = sheet.paragraph(120, 1665, 100, 3, seed=1)
    sheet.rule(120, y + 20, 1665, y + 20)
    sheet.paragraph(120, 1665, y + 50, 3, seed=2)
    lay = analyse(sheet)
    assert kinds(lay) == ["Paragraph", "Line", "Paragraph"]
    line = lay.meta_list[1]
    assert line.is_line and line.rows == 0 and abs(line.y - (y + 20)) < 8
    assert "".join(words(m) for m in lay.meta_list) == words_between(sheet, 0, ROWS)


def test_a_borderless_table_trimmed_by_a_picture_keeps_its_windows_at_its_corner(td, analyse, capsys):
    sheet = Sheet(ROWS, COLS)
    sheet.paragraph(120, 1665, 100, 3, seed=1)
    sheet.picture(120, 400, 800, 800)
    texts = [[f"r{i}c{j}" for j in range(3)] for i in range(6)]
    for i, row in enumerate(texts):
        for j, x in enumerate([1000, 1250, 1500]):
            sheet.text(x, 700 + 60 * i, row[j])
    sheet.paragraph(120, 1665, 1150, 3, seed=2)
    lay = analyse(sheet)
    assert kinds(lay) == ["Paragraph"] * 10 + ["Graph", "Table", "Paragraph"]
    g, t = lay.meta_list[10:12]
    # The table's rows beside the picture are cut off: its top moves below the picture.
    assert t.y == g.b + 1
    assert np.array_equal(t.grid, lay.grid[int(t.y):int(t.b) + 1])
    assert t.binary.shape == t.grid.shape
    assert matrix(t) == texts[3:]
    # The rows beside the picture fall into no element: each cell's text is kept as a
    # paragraph of its own, after the paragraph above them, in the order they were read.
    assert [m.text for m in lay.meta_list[1:10]] == [cell for row in texts[:3] for cell in row]
    assert capsys.readouterr().out == "new paragraph\n" * 9


def ordered(element):
    return element.y <= element.b and element.x <= element.r


def test_an_element_left_with_no_rows_beside_a_picture_is_dropped(td, analyse, capsys):
    """A paragraph beside a picture and wholly within its rows is trimmed to no rows: it is no
    element of the page, and its lines' text is kept as paragraphs of their own."""
    sheet = Sheet(ROWS, COLS)
    sheet.paragraph(120, 1665, 100, 3, seed=1)
    sheet.picture(120, 400, 800, 1100)
    sheet.paragraph(1000, 1665, 600, 3, seed=3)
    sheet.paragraph(120, 1665, 1200, 3, seed=2)
    lay = analyse(sheet)
    assert all(ordered(m) for m in lay.meta_list)
    assert all(ordered(line) for m in lay.meta_list for line in m.lines)
    beside = [m for m in lay.meta_list if type(m).__name__ == "Paragraph" and 600 <= m.y < 800]
    assert "".join(words(m) for m in beside) == words_between(sheet, 600, 800)
    assert capsys.readouterr().out == "new paragraph\n" * len(beside)
    assert words(lay.meta_list[0]) == words_between(sheet, 0, 400)
    assert words(lay.meta_list[-1]) == words_between(sheet, 1150, ROWS)


@pytest.mark.parametrize("shape, block", [((1600, 794), (200, 700, 300, 90)),
                                          ((3600, 2400), (600, 1500, 300, 90)),
                                          ((ROWS, COLS), (600, 2000, 500, 120))])
def test_a_lone_low_block_is_one_element_over_its_own_rows(td, shape, block):
    """A photo-like block lower than a fifteenth of the page is no picture: it is laid out as
    text, over the rows it lies in and not over the empty rows above and below it."""
    rows, cols = shape
    x, y, w, h = block
    img = np.full((rows, cols, 3), 255, np.uint8)
    img[y:y + h, x:x + w] = np.random.default_rng(3).integers(0, 256, (h, w, 3), np.uint8)
    lay = td.ImageLayout(None, img)
    lay.layout_parse()
    lay.fill_boxs([])
    assert kinds(lay) == ["Paragraph"]
    (p,) = lay.meta_list
    assert y - 3 <= p.y and p.b <= y + h + 3 and len(p.lines) == 1
    assert (p.lines[0].y, p.lines[0].b) == (p.y, p.b)


def test_a_paragraph_enclosing_a_borderless_table_leaves_it_its_text(td, analyse):
    sheet = Sheet(ROWS, COLS)
    sheet.line(120, 1665, 130, seed=5)
    texts = [[f"r{i}c{j}" for j in range(3)] for i in range(3)]
    for i, row in enumerate(texts):
        for j, x in enumerate([200, 800, 1400]):
            sheet.text(x, 190 + 60 * i, row[j])
    sheet.line(120, 1665, 370, seed=6)
    sheet.line(120, 900, 420, seed=7)
    lay = analyse(sheet)
    assert kinds(lay) == ["Paragraph", "Table"]
    p, t = lay.meta_list
    assert p.y <= t.y and p.b >= t.b  # encloses it and comes first
    assert matrix(t) == texts
    assert words(p) == words_between(sheet, 0, 150) + words_between(sheet, 340, ROWS)


def test_a_further_strip_follows_unsorted_its_ruled_tables_first(td, analyse):
    sheet = Sheet(ROWS, COLS)
    sheet.paragraph(100, 820, 100, 12, seed=1)
    sheet.paragraph(960, 1680, 100, 3, seed=3)
    sheet.ruled_table([1000, 1220, 1440, 1660], [400, 445, 490, 535], CELLS, scale=0.8)
    sheet.paragraph(960, 1680, 650, 2, seed=4)
    lay = analyse(sheet)
    assert lay.grid is None and lay.block_binary is None
    assert kinds(lay) == ["Paragraph", "Table", "Paragraph", "Paragraph"]
    left, t, above, below = lay.meta_list
    # The table lower on the page comes before the paragraph above it, in page pixels.
    assert t.y > above.y and above.b == t.y - 1 and below.y > t.b
    assert near_drawn(t, (1000, 400, 1660, 535)) and matrix(t) == CELLS
    assert t.grid.shape == t.binary.shape == (int(t.b) - int(t.y) + 1, int(t.r) - int(t.x) + 1)
    # The table was cleared from its strip's text at its place in the strip: no text line of
    # the strip starts inside it.
    assert not any(t.y <= line.y <= t.b for p in (above, below) for line in p.lines)
    assert words(above) == words_between(sheet, 0, 400, 888, COLS)
    assert words(below) == words_between(sheet, 540, ROWS, 888, COLS)


def near_drawn(element, drawn):
    return all(abs(v - d) <= 8 for v, d in zip((element.x, element.y, element.r, element.b), drawn))
