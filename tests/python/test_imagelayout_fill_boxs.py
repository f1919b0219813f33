"""ImageLayout.fill_boxs: OCR text boxes go to the first element holding their centre that
takes them, a box no element takes is kept all the same, then tables are laid out, line-like
tables replaced and numbered one-line paragraphs made titles."""
import numpy as np
import pytest


@pytest.fixture
def page(td):
    page = td.Page(None, 0, 0, 0, 200, 200)
    page.is_ocr = True
    return page


@pytest.fixture
def lay(td, page):
    return td.ImageLayout(None, np.full((600, 600, 3), 255, np.uint8), page)


def box(td, text, x, y, r, b):
    width = (r - x) / max(len(text), 1)
    chars = [td.Char(c, x + k * width, y, x + (k + 1) * width, b) for k, c in enumerate(text)]
    return td.Box(chars, x, y, r, b)


def paragraph(td, page, *line_rects):
    lines = [td.TextLine([], *rect) for rect in line_rects]
    xs = [r[0] for r in line_rects] + [r[2] for r in line_rects]
    return td.Paragraph(page, lines, min(xs), line_rects[0][1], max(xs), line_rects[-1][3])


@pytest.mark.parametrize(
    "value, message",
    [
        (5, r"Argument 'boxs' has incorrect type \(expected list, got int\)"),
        ((), r"Argument 'boxs' has incorrect type \(expected list, got tuple\)"),
        (type("Boxes", (list,), {})(), r"expected list, got Boxes"),
        (None, r"'NoneType' object is not iterable"),
    ],
)
def test_anything_but_a_list_is_refused_before_anything_changes(td, lay, page, value, message):
    table = td.Table(page, [], 0, 0, 100, 5)
    lay.meta_list = [table]
    with pytest.raises(TypeError, match=message):
        lay.fill_boxs(value)
    assert lay.meta_list == [table]


def test_a_box_goes_into_the_first_line_holding_its_centre(td, lay, page):
    p = paragraph(td, page, (0, 0, 500, 40), (0, 40, 500, 80))
    lay.meta_list = [p]
    first, second, third = box(td, "ab", 10, 45, 90, 75), box(td, "c", 10, 30, 30, 50), box(td, "d", 300, 45, 400, 75)
    lay.fill_boxs([third, first, second])
    # Centre (20, 40) lies on both lines: the first takes it. Pieces stay in OCR order.
    assert p.lines[0].boxs == [second]
    assert p.lines[1].boxs == [third, first]
    assert p.lines[1].text == "dab" and [c.str for c in p.lines[1].chars] == ["d", "a", "b"]
    assert lay.meta_list[0] is p


def test_a_centre_on_a_shared_edge_goes_to_the_earlier_element(td, lay, page):
    upper = paragraph(td, page, (0, 0, 500, 50))
    lower = paragraph(td, page, (0, 50, 500, 100))
    lay.meta_list = [lower, upper]
    b = box(td, "x", 10, 40, 30, 60)
    lay.fill_boxs([b])
    assert lower.lines[0].boxs == [b] and upper.lines[0].boxs == []


def test_a_box_no_element_holds_becomes_a_paragraph_of_its_own(td, lay, page, capsys):
    p = paragraph(td, page, (0, 0, 100, 40))
    lay.meta_list = [p]
    meta_list = lay.meta_list
    x, y = box(td, "x", 300, 300, 320.5, 320), box(td, "y", 400, 300, 420, 320)
    lay.fill_boxs([x, y])
    assert capsys.readouterr().out == "new paragraph\nnew paragraph\n"
    assert p.lines[0].boxs == [] and lay.meta_list is meta_list
    assert [type(m) for m in meta_list] == [td.Paragraph] * 3 and meta_list[0] is p
    for made, b in zip(meta_list[1:], (x, y)):
        assert made.page is page and [line.boxs for line in made.lines] == [[b]]
        assert (made.x, made.y, made.r, made.b) == b.rect
        assert (made.lines[0].x, made.lines[0].r) == (made.x, made.r)
        assert made.lines[0].chars == b.chars and made.text == b.text
    assert (meta_list[1].x, meta_list[1].r) == (300, 321)


def test_a_paragraph_holding_a_centre_between_its_lines_lets_later_elements_take_it(td, lay, page, capsys):
    # A paragraph whose lines lie above and below a borderless table encloses the table.
    p = paragraph(td, page, (0, 0, 500, 40), (0, 200, 500, 240))
    table = td.Table(page, [], 0, 40, 500, 200)
    lay.meta_list = [p, table]
    inside, below = box(td, "cell", 100, 100, 180, 130), box(td, "kept", 100, 420, 180, 440)
    p.b = 500  # the paragraph also holds a centre below the table that nothing else holds
    lay.fill_boxs([inside, below])
    # The table takes the box; without a ruling window it has no cell to place it in, so the
    # box stands as a paragraph of its own right after the table.
    assert lay.meta_list[:2] == [p, table] and table.boxs == []
    assert [line.boxs for line in lay.meta_list[2].lines] == [[inside]]
    # Nothing later takes the box below the table: the paragraph keeps it as a line of its own.
    assert [line.boxs for line in p.lines] == [[], [], [below]]
    assert (p.lines[2].x, p.lines[2].y, p.lines[2].r, p.lines[2].b) == (100, 420, 180, 440)
    assert capsys.readouterr().out == "new paragraph\n"


@pytest.mark.parametrize("rect", [(float("nan"), 0, 10, 10), (0, 0, float("inf"), 10),
                                  (float("-inf"), 0, float("inf"), 10)])
def test_a_box_without_a_place_on_the_image_is_refused_by_name_before_anything_changes(
        td, lay, page, capsys, rect):
    p = paragraph(td, page, (0, 100, 500, 140))
    g = td.Graph(page, [], 0, 200, 500, 400)
    rule = td.Table(page, [], 0, 500, 500, 505)
    lay.meta_list = [p, g, rule]
    good = [box(td, "g", 10, 110, 20, 130), box(td, "caption", 10, 300, 90, 320)]
    with pytest.raises(ValueError, match=r"fill_boxs: a text box's edges must be finite numbers"):
        lay.fill_boxs(good + [td.Box([td.Char("x", *rect)], *rect)])
    assert capsys.readouterr().out == ""
    assert lay.meta_list == [p, g, rule]
    assert p.lines[0].boxs == [] and g.lines == [] and rule.boxs == []
    lay.fill_boxs(good)  # the same call without the refused box: each box once
    assert p.text == "g" and g.text == "caption"


def test_a_picture_takes_each_box_as_a_caption_line(td, lay, page):
    g = td.Graph(page, [], 100, 100, 400, 400)
    lay.meta_list = [g]
    b1, b2 = box(td, "Figure", 120.5, 380.25, 200.5, 399.5), box(td, "one", 210, 380, 260, 399)
    lay.fill_boxs([b1, b2])
    assert [line.boxs for line in g.lines] == [[b1], [b2]]
    assert (g.lines[0].x, g.lines[0].y, g.lines[0].r, g.lines[0].b) == (120, 380, 201, 400)
    assert g.text == "Figureone"


@pytest.mark.parametrize("kind", ["Header", "Footer", "Catelog", "Title"])
def test_other_kinds_drop_the_box_without_a_word(td, lay, page, capsys, kind):
    other = getattr(td, kind)(page, [td.TextLine([], 0, 0, 500, 40)], 0, 0, 500, 40)
    later = paragraph(td, page, (0, 0, 500, 40))
    lay.meta_list = [other, later]
    lay.fill_boxs([box(td, "x", 10, 10, 30, 30), box(td, "y", 510, 10, 530, 30)])
    # The search ends at the first element holding the centre: the later one never sees it.
    assert other.lines[0].boxs == [] and later.lines[0].boxs == []
    assert lay.meta_list[0] is other
    assert capsys.readouterr().out == "new paragraph\n"  # only for the box nothing holds


def test_a_box_a_paragraph_passed_on_that_no_later_element_takes_stays_in_it(td, lay, page, capsys):
    p = paragraph(td, page, (0, 0, 500, 40), (0, 200, 500, 240))
    header = td.Header(page, [td.TextLine([], 0, 0, 500, 240)], 0, 0, 500, 240)
    lay.meta_list = [p, header]
    b = box(td, "x", 100, 100, 180, 130)
    lay.fill_boxs([b])
    assert [line.boxs for line in p.lines] == [[], [b], []] and header.lines[0].boxs == []
    assert lay.meta_list == [p, header] and p.text == "x"
    assert capsys.readouterr().out == ""


@pytest.mark.parametrize(
    "centre_y, lines",
    [
        # The first line level with the centre takes the box, however far beside it lies.
        (30, [["a", "x"], ["b"], ["c"]]),
        (45, [["a"], ["b", "x"], ["c"]]),
        # No line is level with it: a line of its own, top down among the lines.
        (5, [["x"], ["a"], ["b"], ["c"]]),
        (95, [["a"], ["b"], ["x"], ["c"]]),
        (190, [["a"], ["b"], ["c"], ["x"]]),
    ],
)
def test_a_paragraph_keeps_a_box_in_the_line_level_with_it_or_in_one_of_its_own(td, lay, page,
                                                                              centre_y, lines):
    p = paragraph(td, page, (0, 10, 100, 40), (0, 30, 100, 60), (0, 110, 100, 140))
    p.y, p.r, p.b = 0, 500, 200  # the layout's lines are narrower than the paragraph
    lay.meta_list = [p]
    a, b = box(td, "a", 10, 12, 90, 38), box(td, "b", 10, 42, 90, 58)
    c = box(td, "c", 10, 112, 90, 138)
    x = box(td, "x", 300, centre_y - 5, 400, centre_y + 5)
    lay.fill_boxs([a, b, c, x])
    assert [[piece.text for piece in line.boxs] for line in p.lines] == lines
    assert [line.y for line in p.lines] == sorted(line.y for line in p.lines)


def test_an_element_whose_bottom_lies_above_its_top_holds_nothing(td, lay, page, capsys):
    p = paragraph(td, page, (0, 0, 500, 40))
    p.b = -1
    lay.meta_list = [p]
    b = box(td, "x", 10, 10, 30, 30)
    lay.fill_boxs([b])
    assert capsys.readouterr().out == "new paragraph\n"
    assert p.lines[0].boxs == [] and lay.meta_list[1].lines[0].boxs == [b]


@pytest.mark.parametrize("corners", [(320.5, 300, 300, 320), (300, 320, 320.5, 300),
                                     (320.5, 320, 300, 300)],
                         ids=["right-to-left", "bottom-up", "both"])
@pytest.mark.parametrize("holder", ["none", "picture"])
def test_a_line_made_for_a_box_with_swapped_corners_covers_its_pixels(td, lay, page, capsys,
                                                                       corners, holder):
    """A box read right to left or bottom up has its edges swapped; the line and paragraph
    made over it have their right at or right of their left and their bottom at or below
    their top."""
    b = td.Box([td.Char("x", 300, 300, 320.5, 320)], *corners)
    lay.meta_list = [td.Graph(page, [], 250, 250, 400, 400)] if holder == "picture" else []
    lay.fill_boxs([b])
    made = lay.meta_list[0]
    lines = made.lines if holder == "picture" else made.lines + [made]
    for element in lines:
        assert (element.x, element.y, element.r, element.b) == (300, 300, 321, 320)
    assert made.lines[0].boxs == [b] and made.text == "x"
    assert capsys.readouterr().out == ("new paragraph\n" if holder == "none" else "")


def test_boxes_read_twice_both_go_to_the_same_line_in_order(td, lay, page):
    p = paragraph(td, page, (0, 0, 500, 40))
    lay.meta_list = [p]
    a, b = box(td, "ab", 10, 10, 60, 30), box(td, "ab", 10, 10, 60, 30)
    lay.fill_boxs([a, b])
    assert p.lines[0].boxs == [a, b] and p.lines[0].text == "abab"


@pytest.fixture
def scan(td):
    """A white 1600 x 900 page image laid out for a page of a third of its size."""
    page = td.Page(None, 0, 0, 0, 1600 / 3, 900 / 3)
    page.is_ocr = True
    return td.ImageLayout(None, np.full((900, 1600, 3), 255, np.uint8), page)


def texts(lay):
    return [m.text for m in lay.meta_list]


def test_a_line_read_wider_than_the_layout_found_it_stays_in_its_line(td, scan, capsys):
    p = paragraph(td, scan.page, (219, 300, 1500, 350), (226, 416, 493, 492), (219, 500, 1500, 550))
    p.x, p.r = 96, 1507
    scan.meta_list = [p]
    boxes = [box(td, "one", 219, 300, 1500, 350), box(td, "two", 237, 418, 1493, 460),
             box(td, "three", 219, 500, 1500, 550)]
    scan.fill_boxs(boxes)
    assert p.text == "onetwothree"
    assert [line.boxs for line in p.lines] == [[b] for b in boxes]
    assert capsys.readouterr().out == ""


def test_boxes_outside_every_element_read_where_they_stand(td, scan, capsys):
    p = paragraph(td, scan.page, (100, 300, 900, 330))
    scan.meta_list = [p]
    scan.fill_boxs([box(td, "last words", 100, 600, 400, 630), box(td, "body", 120, 300, 300, 330),
                    box(td, "first words", 100, 100, 400, 130)])
    assert texts(scan) == ["first words", "body", "last words"]
    assert scan.meta_list[1] is p
    assert capsys.readouterr().out == "new paragraph\n" * 2


def test_a_box_between_two_lines_is_kept_once_between_them(td, scan, capsys):
    p = paragraph(td, scan.page, (0, 0, 200, 20), (0, 100, 200, 120))
    scan.meta_list = [p]
    scan.fill_boxs([box(td, "top", 0, 0, 200, 20), box(td, "mid", 130, 55, 170, 65),
                    box(td, "end", 0, 100, 200, 120)])
    assert texts(scan) == ["topmidend"] and len(p.lines) == 3
    assert capsys.readouterr().out == ""


def two_columns(td, page):
    """A heading over two columns, each a paragraph, the right column's listed last as a
    further strip's are."""
    heading = paragraph(td, page, (100, 50, 1500, 90))
    left = paragraph(td, page, (100, 200, 750, 240), (100, 250, 750, 290))
    right = paragraph(td, page, (850, 200, 1500, 240), (850, 250, 1500, 290))
    return heading, left, right


@pytest.mark.parametrize(
    "rect, place",
    [
        ((900, 150, 1400, 180), 1),  # the right column's first line: right after the heading
        ((150, 320, 700, 350), 2),  # under the left column: after its paragraph
        ((880, 320, 1400, 350), 3),  # under the right column: after its paragraph, listed last
        ((150, 10, 1400, 40), 0),  # above everything: before the first element below it
        ((1550, 10, 1590, 40), 0),  # beside everything, in no column: the same
        ((1550, 600, 1590, 640), 3),  # in no column, below everything: at the end
    ],
)
def test_a_paragraph_made_for_a_box_follows_the_element_above_it_in_its_column(td, scan, rect,
                                                                               place):
    heading, left, right = two_columns(td, scan.page)
    scan.meta_list = [heading, left, right]
    b = box(td, "made", *rect)
    scan.fill_boxs([b])
    assert scan.meta_list[place].lines[0].boxs == [b]
    assert [m for m in scan.meta_list if m.text != "made"] == [heading, left, right]


@pytest.mark.parametrize(
    "rect, order",
    [
        # Across both columns: after the right column, which the layout lists after the left.
        ((100, 1000, 1000, 1030), ["LEFT-TOP", "LEFT-BOTTOM", "RIGHT-COLUMN", "made"]),
        # Under one column: after that column, before the next.
        ((100, 1000, 400, 1030), ["LEFT-TOP", "LEFT-BOTTOM", "made", "RIGHT-COLUMN"]),
        ((700, 1000, 1000, 1030), ["LEFT-TOP", "LEFT-BOTTOM", "RIGHT-COLUMN", "made"]),
        # Beside the left column's first paragraph, under nothing: before the first element
        # that starts below it.
        ((1150, 450, 1190, 470), ["LEFT-TOP", "made", "LEFT-BOTTOM", "RIGHT-COLUMN"]),
    ],
)
def test_a_paragraph_made_for_a_box_follows_everything_listed_above_it(td, scan, rect, order):
    # Two paragraphs in the left column, one in the right, whose top lies above the left
    # column's second paragraph.
    elements = [paragraph(td, scan.page, rect) for rect in
                [(0, 0, 500, 400), (0, 500, 500, 900), (600, 0, 1100, 900)]]
    scan.meta_list = list(elements)
    pieces = [box(td, text, *e.rect) for text, e in
              zip(["LEFT-TOP", "LEFT-BOTTOM", "RIGHT-COLUMN"], elements)]
    scan.fill_boxs(pieces + [box(td, "made", *rect)])
    assert texts(scan) == order
    assert [m for m in scan.meta_list if m.text != "made"] == elements


def test_paragraphs_made_for_the_same_place_keep_the_engines_reading_order(td, scan, capsys):
    heading, left, right = two_columns(td, scan.page)
    scan.meta_list = [heading, left, right]
    # A row read a pixel out of level, left to right, then the line under it.
    first, second = box(td, "first", 150, 321, 380, 350), box(td, "second", 400, 320, 700, 350)
    under = box(td, "under", 150, 400, 700, 430)
    again = box(td, "first", 152, 322, 381, 349)  # read again where two halves overlap
    scan.fill_boxs([first, second, under, again])
    assert texts(scan)[2:5] == ["firstfirst", "second", "under"]
    assert scan.meta_list[2].lines[0].boxs == [first, again]
    assert capsys.readouterr().out == "new paragraph\n" * 3


def test_a_paragraph_made_for_a_numbered_heading_becomes_a_title(td, scan):
    heading, left, right = two_columns(td, scan.page)
    scan.meta_list = [heading, left, right]
    b = box(td, "2.1 Results", 100, 120, 500, 160)
    scan.fill_boxs([b])
    title = scan.meta_list[1]
    assert type(title) is td.Title and title.level == 2 and title.page is scan.page
    assert title.lines[0].boxs == [b]
    assert (title.x, title.y, title.r, title.b) == (100, 120, 500, 160)


def ruled_table(td, page, lay):
    """A 2 x 2 table at (100, 100) - (300, 200) whose windows view the layout's masks."""
    lay.grid = np.zeros((600, 600), np.int64)
    lay.block_binary = np.zeros((600, 600), np.uint8)
    t = td.Table(page, [], 100, 100, 300, 200)
    t.grid = lay.grid[100:201, 100:301]
    t.binary = lay.block_binary[100:201, 100:301]
    t.add_edges()
    t.grid[48:51, :] = 1
    t.grid[:, 98:101] = 1
    return t


def test_a_table_receives_its_boxes_and_lays_them_into_cells(td, lay, page):
    t = ruled_table(td, page, lay)
    lay.meta_list = [t]
    lay.fill_boxs([box(td, "d", 220, 160, 260, 180), box(td, "a", 120, 110, 160, 130),
                   box(td, "c", 120, 160, 160, 180), box(td, "b", 220, 110, 260, 130)])
    assert lay.meta_list[0] is t
    assert [[cell.text for cell in line.boxs] for line in t.lines] == [["a", "b"], ["c", "d"]]
    assert t.boxs == []


def framed_table(td, page, lay):
    """A table at (100, 100) - (320, 230) whose rules frame 2 x 2 cells in (100, 100) -
    (300, 202): its rectangle reaches past the rules to the right and below, as a table the
    layout finds reaches a few pixels past its outer rules."""
    lay.grid = np.zeros((600, 600), np.int64)
    lay.block_binary = np.zeros((600, 600), np.uint8)
    t = td.Table(page, [], 100, 100, 320, 230)
    t.grid = lay.grid[100:231, 100:321]
    t.binary = lay.block_binary[100:231, 100:321]
    for row in (0, 50, 100):
        t.grid[row:row + 3, 0:201] = 1
    for col in (0, 100, 198):
        t.grid[0:103, col:col + 3] = 1
    return t


@pytest.mark.parametrize(
    "rect, place",
    [
        ((150, 212, 250, 222), 1),  # under the last rule: right after the table
        ((302, 160, 318, 180), 1),  # beside the cells: right after it too
        # Beside the first row, which holds no text and is dropped: above the table's cells,
        # right before it.
        ((302, 115, 318, 135), 0),
    ],
)
def test_a_line_a_table_places_in_no_cell_stands_as_a_paragraph_beside_it(td, lay, page, capsys,
                                                                          rect, place):
    t = framed_table(td, page, lay)
    after = paragraph(td, page, (0, 300, 500, 340))
    lay.meta_list = [t, after]
    stray, a = box(td, "stray", *rect), box(td, "a", 120, 160, 160, 180)
    lay.fill_boxs([stray, a])
    assert capsys.readouterr().out == "new paragraph\n"
    made = lay.meta_list[place]
    assert type(made) is td.Paragraph and made.page is page
    assert [line.boxs for line in made.lines] == [[stray]] and made.text == "stray"
    assert [m for m in lay.meta_list if m is not made] == [t, after]
    # The table keeps its cells, and the line is held by the paragraph alone.
    assert [[cell.text for cell in line.boxs] for line in t.lines] == [["a"]]
    assert t.boxs == [] and t.text == "a"


def test_a_failing_table_layout_leaves_what_was_finished_before_it(td, lay, page):
    class Failing(td.Table):
        def layout(self):
            raise RuntimeError("layout failed")

    heading, rule = paragraph(td, page, (0, 0, 500, 40)), td.Table(page, [], 0, 100, 500, 105)
    failing, later = Failing(page, [], 0, 200, 500, 300), paragraph(td, page, (0, 400, 500, 440))
    lay.meta_list = [heading, rule, failing, later]
    meta_list = lay.meta_list
    with pytest.raises(RuntimeError, match="layout failed"):
        lay.fill_boxs([box(td, "1 Scope", 10, 5, 200, 35), box(td, "2 Later", 10, 405, 200, 435)])
    assert lay.meta_list is meta_list
    assert [type(m) for m in meta_list] == [td.Title, td.Line, Failing, td.Paragraph]
    assert meta_list[2:] == [failing, later] and later.lines[0].chars == []


def test_a_line_like_table_becomes_a_line_in_its_place(td, lay, page):
    before = paragraph(td, page, (0, 0, 500, 40))
    rule = td.Table(page, [], 10.5, 300, 490, 305)
    lay.meta_list = [before, rule]
    meta_list = lay.meta_list
    lay.fill_boxs([])
    line = lay.meta_list[1]
    assert lay.meta_list is meta_list and len(meta_list) == 2
    assert type(line) is td.Line and line.page is page
    assert (line.x, line.y, line.r, line.b, line.rows, line.lines) == (10.5, 300, 490, 305, 0, [])


def test_a_line_like_table_that_received_text_becomes_a_paragraph_of_it(td, lay, page):
    rule = td.Table(page, [], 0, 300, 500, 305)
    lay.meta_list = [rule]
    a, b = box(td, "under", 10, 290, 90, 312), box(td, "line", 100, 292, 160, 314)
    lay.fill_boxs([a, b])
    p = lay.meta_list[0]
    assert type(p) is td.Paragraph and p.page is page
    assert (p.x, p.y, p.r, p.b) == (0, 300, 500, 305)
    assert p.text == "underline" and p.lines[0].boxs == [a, b]


def test_a_line_like_table_keeps_even_a_box_without_characters(td, lay, page):
    # Every box poured into a table is an OCR line: it is kept, even when it reads empty.
    rule = td.Table(page, [], 0, 300, 500, 305)
    lay.meta_list = [rule]
    empty = td.Box([], 10, 290, 90, 312)
    lay.fill_boxs([empty])
    p = lay.meta_list[0]
    assert type(p) is td.Paragraph and p.lines[0].boxs == [empty] and p.text == ""


@pytest.mark.parametrize(
    "text, title",
    [
        ("1 Scope", True),
        ("1.2 Terms", True),
        ("1. Introduction", True),
        ("1.2.3Terms", True),
        ("3.14", True),
        ("3.5%", True),
        ("1\u3000范围", True),
        ("\uff11 Scope", True),
        ("  2 Trimmed  ", True),
        ("1", False),
        ("12", False),
        ("1.", False),
        ("1Scope", False),
        ("1.a", False),
        ("第1章", False),
        ("2021年", False),
    ],
)
def test_one_line_paragraphs_that_start_with_a_section_number_become_titles(td, lay, page, text, title):
    p = paragraph(td, page, (0, 0, 500, 40))
    lines = p.lines
    lay.meta_list = [p]
    lay.fill_boxs([box(td, text, 10, 5, 400, 35)])
    got = lay.meta_list[0]
    assert (type(got) is td.Title) == title
    if title:
        assert got.lines is lines and got.page is page
        assert (got.x, got.y, got.r, got.b) == (p.x, p.y, p.r, p.b)


def test_title_level_and_what_keeps_a_paragraph(td, lay, page):
    titled = paragraph(td, page, (0, 0, 500, 40))
    split = paragraph(td, page, (0, 50, 500, 90))
    two_lines = paragraph(td, page, (0, 100, 500, 140), (0, 140, 500, 180))
    empty = paragraph(td, page, (0, 200, 500, 240))
    lay.meta_list = [titled, split, two_lines, empty]
    lay.fill_boxs([box(td, "1.2.3 Terms", 10, 5, 200, 35), box(td, "1", 10, 55, 20, 85),
                   box(td, "Scope", 30, 55, 100, 85), box(td, "1 Scope", 10, 105, 100, 135)])
    title, kept, two, blank = lay.meta_list
    assert type(title) is td.Title and title.level == 3
    assert type(kept) is td.Paragraph and kept.text == "1Scope"
    assert type(two) is td.Paragraph and two.text == "1 Scope"
    assert type(blank) is td.Paragraph and blank.text == ""


def ink_columns(img, x0, x1, y0, y1):
    """The first and one past the last column of dark ink in the image's window."""
    cols = np.flatnonzero((img[y0:y1, x0:x1] < 128).any(axis=(0, 2)))
    return x0 + cols[0], x0 + cols[-1] + 1


@pytest.fixture
def inked(td, page):
    """An image with "ab" at the left and "cd" far right on one line (rows 100 .. 140), and
    the layout over it, which holds a paragraph with that line."""
    import cv2

    img = np.full((600, 600, 3), 255, np.uint8)
    cv2.putText(img, "ab", (60, 130), cv2.FONT_HERSHEY_SIMPLEX, 1, (0, 0, 0), 2)
    cv2.putText(img, "cd", (400, 130), cv2.FONT_HERSHEY_SIMPLEX, 1, (0, 0, 0), 2)
    lay = td.ImageLayout(None, img.copy(), page)
    lay.meta_list = [paragraph(td, page, (0, 90, 600, 150), (0, 250, 600, 310))]
    return img, lay


def test_a_lines_characters_lie_on_its_ink(td, page, inked):
    """The engine shares the line's width evenly, which puts 'c' far left of its glyph: on
    the image its characters lie where their glyphs are, the space over the gap."""
    img, lay = inked
    ab, cd = ink_columns(img, 0, 300, 100, 140), ink_columns(img, 300, 600, 100, 140)
    line = box(td, "ab cd", ab[0], 100, cd[1], 140)
    lay.fill_boxs([line])
    places = [(c.x, c.r) for c in line.chars]
    assert places[0][0] == pytest.approx(ab[0], abs=2) and places[1][1] == pytest.approx(ab[1], abs=2)
    assert places[2] == (places[1][1], places[3][0])  # the space fills the gap
    assert places[3][0] == pytest.approx(cd[0], abs=2) and places[4][1] == pytest.approx(cd[1], abs=2)
    assert [c.y for c in line.chars] == [100] * 5 and [c.b for c in line.chars] == [140] * 5
    assert lay.meta_list[0].lines[0].text == "ab cd"


@pytest.mark.parametrize("case", ["over white", "places of its own", "a box of another class",
                                  "an ink mask of colours", "an ink mask of floats"])
def test_a_line_the_ink_cannot_place_keeps_its_characters_places(td, page, inked, case):
    """Without ink under it the line keeps the engine's even share, and so it does where a
    caller set an ink mask that is not one; characters that have places of their own, or a box
    the library did not make, keep theirs."""
    img, lay = inked
    line = box(td, "ab cd", 60, 100, 440, 140)
    if case == "an ink mask of colours":
        lay.binary = np.ones((600, 600, 3), np.uint8)
    elif case == "an ink mask of floats":
        lay.binary = lay.binary.astype(float)
    elif case == "over white":
        line = box(td, "ab cd", 60, 260, 440, 300)
    elif case == "places of its own":
        line.chars[0].r = line.chars[1].x = 100
    elif case == "a box of another class":
        line = type("Line", (td.Box,), {})(line.chars, 60, 100, 440, 140)
    before = [(c.x, c.y, c.r, c.b) for c in line.chars]
    lay.fill_boxs([line])
    assert [(c.x, c.y, c.r, c.b) for c in line.chars] == before
