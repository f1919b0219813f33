"""The base elements of a PDF page: pictures from embedded images and large drawings, rules
painted into the ruling raster, ruled-table candidates from its runs, and raw text blocks
placed into candidates, pictures or new paragraphs."""
import gc

import cv2
import numpy as np
import pymupdf
import pytest
from ruled_table import two_by_two

W, H = 595, 842


def png(w=100, h=100, level=128):
    return cv2.imencode(".png", np.full((h, w, 3), level, np.uint8))[1].tobytes()


def reopened(doc):
    """The document as a reader gets it: saved and opened again."""
    return pymupdf.open("pdf", doc.tobytes())


@pytest.fixture
def make_page(td):
    """A page drawn by `draw`, with a word of text far away so that it has a text layer."""
    docs = []

    def make(draw, width=W, height=H, anchor=True):
        doc = pymupdf.open()
        page = doc.new_page(width=width, height=height)
        draw(page)
        if anchor:
            page.insert_text((width - 150, height - 30), "anchor", fontsize=10)
        doc = reopened(doc)
        docs.append(doc)
        return td.Page(doc, 0, 0, 0, width, height)

    yield make
    for doc in docs:
        doc.close()


def frame(page, x0, y0, x1, y1):
    """A box of four separate lines: rules, where one outlined rectangle would be a picture."""
    for a, b in [((x0, y0), (x1, y0)), ((x0, y1), (x1, y1)), ((x0, y0), (x0, y1)),
                 ((x1, y0), (x1, y1))]:
        page.draw_line(a, b)


def kinds(elements):
    return [type(e).__name__ for e in elements]


def pictures(td, elements):
    return [e for e in elements if isinstance(e, td.Graph)]


def candidates(td, elements):
    return [e for e in elements if isinstance(e, td.Table)]


# rect, fill (None: outlined), painted rule cells, drawn picture's rectangle
DRAWINGS = [
    ((100, 300, 102, 302), None, 0, None),                   # w + h = 4: too small
    ((100, 300, 103, 302), None, 3 * 4, None),               # w + h = 5 goes on
    ((100, 300, 140, 301), None, 2 * 41, None),              # a rule: both ends painted
    ((100, 300, 200, 302), (1, 1, 1), 3 * 101, None),        # thin bar, ratio 50
    ((100, 300, 130, 330), (1, 1, 1), 0, None),              # filled square: dropped
    ((100, 300, 300, 315), (1, 1, 1), 0, None),              # short side above 10
    ((100, 300, 200, 310), (1, 1, 1), 11 * 101, None),       # ratio and short side exactly 10
    ((100, 300, 200, 311), (1, 1, 1), 0, None),
    ((100, 300, 101, 310), (1, 1, 1), 11 * 2, None),         # ratio exactly 0.1
    ((100, 300, 200, 300), (1, 1, 1), 1 * 101, None),        # filled, height 0: a thin bar
    ((100, 300, 150, 350), (0, 0, 0), 0, (90, 277.5, 160, 360)),  # black counts as no fill
    ((100, 300, 150, 350), (0.2, 0.2, 0.2), 0, None),
    ((100, 200, 150, 240), None, 0, (90, 180, 160, 248)),    # a drawn picture, padded
    ((100, 300, 121, 320), None, 21 * 22, None),             # 21 by 20 outline: painted solid
]


@pytest.mark.parametrize("rect, fill, painted, picture", DRAWINGS)
def test_drawing_classification(td, make_page, rect, fill, painted, picture):
    def draw(page):
        if fill is None:
            page.draw_rect(rect, color=(0, 0, 0), width=1)
        else:
            page.draw_rect(rect, color=None, fill=fill)

    page = make_page(draw)
    elements = page.get_base_metas()
    assert page.grid.dtype == np.int64 and page.grid.shape == (H, W)
    assert int(page.grid.sum()) == painted
    if painted:
        y0, x0 = np.argwhere(page.grid).min(axis=0)
        assert (x0, y0) == rect[:2]
    drawn = [(g.x, g.y, g.r, g.b) for g in pictures(td, elements)]
    assert drawn == ([picture] if picture else [])
    assert len(candidates(td, elements)) == (1 if painted else 0)


def test_page_with_text_only(td, make_page):
    def draw(page):
        page.insert_text((50, 100), "First block", fontsize=11)
        page.insert_text((50, 400), "Second block", fontsize=11)

    page = make_page(draw, anchor=False)
    elements = page.get_base_metas()
    assert kinds(elements) == ["Paragraph", "Paragraph"]
    assert [e.text for e in elements] == ["First block", "Second block"]
    assert all(len(e._blocks) == 1 and e.page is page for e in elements)
    assert all(type(v) is float for e in elements for v in (e.x, e.y, e.r, e.b))
    assert not page.grid.any() and page.meta_list == [] and page.binary is None


def test_ruling_raster_is_a_new_zero_array_after_others_were_freed(td, make_page):
    def text_only(page):
        page.insert_text((50, 100), "text", fontsize=11)

    for _ in range(3):
        page = make_page(text_only)
        page.get_base_metas()
        grid = page.grid
        assert grid.dtype == np.int64 and grid.shape == (H, W)
        assert grid.flags.c_contiguous and grid.flags.writeable and not grid.any()
        grid[:] = 7  # dirtied before it is freed: the next page's raster must not show it
        del page, grid
        gc.collect()


def test_ruled_table_of_separate_lines_receives_its_blocks(td, make_page):
    cols, rows = [50, 150, 250], [100, 130, 160]

    def draw(page):
        for y in rows:
            page.draw_line((cols[0], y), (cols[-1], y))
        for x in cols:
            page.draw_line((x, rows[0]), (x, rows[-1]))
        page.insert_text((60, 120), "a1", fontsize=10)
        page.insert_text((160, 150), "b2", fontsize=10)
        page.insert_text((60, 300), "below", fontsize=10)

    page = make_page(draw)
    elements = page.get_base_metas()
    assert kinds(elements) == ["Table", "Paragraph", "Paragraph"]
    table = elements[0]
    assert (table.x, table.y, table.r, table.b) == (50, 100, 250, 160)
    assert (table.rows, table.cols) == (2, 2) and table.text == "a1b2"
    assert len(table._blocks) == 2
    # The table's grid is a window onto the page raster, framed three pixels wide.
    assert np.shares_memory(table.grid, page.grid) and table.grid.shape == (61, 201)
    assert page.grid[100:103, 50:251].all() and page.grid[100:161, 50:53].all()


# Where the second row's text starts (x of "alpha", baseline) and how far its block reaches
# past the table's rectangle on that side: within the rules' margin the whole block is the
# table's, beyond it each character whose centre lies inside the rules.
OVERSHOOTS = [
    ((55, 97.2), "bottom", 0.19),
    ((55, 98.0), "bottom", 0.99),
    ((55, 98.5), "bottom", 1.49),
    ((49.2, 97.0), "left", 0.8),
    ((48.5, 97.0), "left", 1.5),
]


@pytest.mark.parametrize("last_row, side, out", OVERSHOOTS,
                         ids=[f"{side} {out}" for _, side, out in OVERSHOOTS])
def test_block_a_hair_past_a_ruled_table_is_the_tables(td, make_page, last_row, side, out):
    page = make_page(lambda p: two_by_two(p, last_row), anchor=False)
    blocks = page.own.get_text("dict")["blocks"]
    x0, _, _, y1 = blocks[-1]["bbox"]
    assert (y1 - 100 if side == "bottom" else 50 - x0) == pytest.approx(out, abs=0.01)
    elements = page.get_base_metas()
    table = elements[0]
    assert (table.x, table.y, table.r, table.b) == (50, 50, 250, 100)
    assert kinds(elements) == ["Table"] and len(table._blocks) == 2
    assert [[c.text for c in row.boxs] for row in table.lines] == [
        ["Name", "Value"], ["alpha", "42"]]


def test_block_sticking_out_of_a_ruled_table_leaves_it_what_lies_inside(td, make_page):
    # "alpha" printed left of the table, in one block with the "42" of its second row.
    page = make_page(lambda p: two_by_two(p, (14, 97.2)), anchor=False)
    [*_, row] = page.own.get_textpage().extractRAWDICT()["blocks"]
    assert "".join(c["c"] for line in row["lines"] for span in line["spans"]
                   for c in span["chars"]).replace(" ", "") == "alpha42"
    elements = page.get_base_metas()
    assert kinds(elements) == ["Table", "Paragraph"]
    table, label = elements
    assert [[c.text for c in row.boxs] for row in table.lines] == [["Name", "Value"], ["", "42"]]
    assert label.text == "alpha" and label.r < 50
    # The raw lines keep their form: the paragraph's part is a copy fitted to its characters.
    [[line]] = label._blocks
    assert line["bbox"][2] == max(c["bbox"][2] for span in line["spans"] for c in span["chars"])


def test_diagonal_tables_give_two_candidates_upper_first(td, make_page):
    def draw(page):
        frame(page, 300, 400, 400, 450)
        frame(page, 10, 20, 50, 60)

    page = make_page(draw)
    found = candidates(td, page.get_base_metas())
    assert [(t.x, t.y, t.r, t.b) for t in found] == [(10, 20, 50, 60), (300, 400, 400, 450)]


def test_blocks_go_to_candidates_then_pictures_then_paragraphs(td, make_page):
    def draw(page):
        page.insert_image((100, 100, 300, 300), stream=png(), keep_proportion=False)
        page.insert_text((120, 200), "caption in picture", fontsize=10)
        frame(page, 100, 500, 300, 600)
        page.insert_text((120, 550), "in the box", fontsize=10)
        page.insert_text((90, 700), "sticks out of the box", fontsize=10)

    page = make_page(draw)
    elements = page.get_base_metas()
    by_text = {e.text: e for e in elements}
    assert type(by_text["caption in picture"]) is td.Graph
    assert type(by_text["in the box"]) is td.Table
    assert type(by_text["sticks out of the box"]) is td.Paragraph


def test_embedded_image_becomes_a_picture_with_its_xref(td, make_page):
    xrefs = []

    def draw(page):
        xrefs.append(page.insert_image((50, 60, 150, 160), stream=png(), keep_proportion=False))

    page = make_page(draw)
    [g] = pictures(td, page.get_base_metas())
    assert (g.x, g.y, g.r, g.b) == (50, 60, 150, 160)
    assert g.img_id == xrefs[0] and g.text == ""
    # A picture that received no block reads nothing from under its rectangle.
    assert g._blocks == []


def test_images_sharing_a_name_are_found_by_xref(td, make_page):
    src = pymupdf.open()
    for level in (40, 200):
        sp = src.new_page(width=100, height=100)
        sp.insert_image((0, 0, 100, 100), stream=png(level=level), keep_proportion=False)

    def draw(page):
        page.show_pdf_page(pymupdf.Rect(0, 0, 200, 200), src, 0)
        page.show_pdf_page(pymupdf.Rect(300, 300, 500, 500), src, 1)

    page = make_page(draw)
    names = [item[7] for item in page.own.get_images()]
    assert len(names) == 2 and names[0] == names[1]
    found = pictures(td, page.get_base_metas())
    assert [(g.x, g.y, g.r, g.b) for g in found] == [(0, 0, 200, 200), (300, 300, 500, 500)]
    assert len({g.img_id for g in found}) == 2


def test_image_drawn_twice_gives_two_pictures(td, make_page):
    xrefs = []

    def draw(page):
        xrefs.append(page.insert_image((0, 0, 50, 50), stream=png(), keep_proportion=False))
        page.insert_image((100, 100, 150, 150), xref=xrefs[0], keep_proportion=False)

    page = make_page(draw)
    found = pictures(td, page.get_base_metas())
    assert [(g.x, g.y, g.r, g.b) for g in found] == [(0, 0, 50, 50), (100, 100, 150, 150)]
    assert [g.img_id for g in found] == xrefs * 2


def library_image_pictures(lib_page):
    """The image pictures as the library's own search finds them, one image at a time: it finds
    an image wherever one with the same pixels is drawn, so such a place is the first image's."""
    seen, placed, out = set(), set(), []
    for item in lib_page.get_images():
        xref = item[0]
        if xref in seen:
            continue
        seen.add(xref)
        pixels = pymupdf.Pixmap(lib_page.parent, xref).digest
        for r in lib_page.get_image_rects(xref):
            if (tuple(r), pixels) not in placed:
                placed.add((tuple(r), pixels))
                out.append((tuple(r), xref))
    return out


def rgb_pixmap(level):
    return pymupdf.Pixmap(pymupdf.csRGB, 2, 2, bytes([level, 40, 90]) * 4, False)


def inline_image(page, rect, level):
    """An image written into the content stream itself: no object of its own, no xref."""
    x0, y0, x1, y1 = rect
    pixels = bytes([level, 40, 90]) * 4
    ops = (f"q {x1 - x0} 0 0 {y1 - y0} {x0} {page.rect.height - y1} cm "
           "BI /W 2 /H 2 /CS /RGB /BPC 8 ID ").encode() + pixels + b" EI Q"
    xref = page.get_contents()[0]
    page.parent.update_stream(xref, page.read_contents() + b"\n" + ops)


def distinct_images(page):
    page.insert_image((0, 0, 50, 50), stream=png(level=40), keep_proportion=False)
    page.insert_image((100, 0, 180, 60), stream=png(w=80, level=200), keep_proportion=False)
    page.insert_image((200, 0, 250, 50), stream=png(level=90), keep_proportion=False)


def image_and_twin(page, rect, twin_rect, level):
    """An image object drawn at rect and a second object with the same pixels at twin_rect."""
    doc = page.parent
    first = page.insert_image(rect, pixmap=rgb_pixmap(level), keep_proportion=False)
    twin = doc.get_new_xref()
    doc.update_object(twin, doc.xref_object(first))
    doc.update_stream(twin, doc.xref_stream(first))
    page.insert_image(twin_rect, xref=twin, keep_proportion=False)


def equal_pixels_two_objects(page):
    # Two image objects with the same pixels: the library finds both places for each.
    image_and_twin(page, (0, 0, 50, 50), (100, 100, 150, 150), 10)
    page.insert_image((300, 300, 350, 350), pixmap=rgb_pixmap(250), keep_proportion=False)


def stacked_images(page):
    # Different images drawn at one rectangle (a scan's background and foreground layers): a
    # picture each. Equal twins stacked at another rectangle: one picture.
    page.insert_image((0, 0, 50, 50), pixmap=rgb_pixmap(10), keep_proportion=False)
    page.insert_image((0, 0, 50, 50), pixmap=rgb_pixmap(200), keep_proportion=False)
    image_and_twin(page, (100, 100, 150, 150), (100, 100, 150, 150), 90)


def inline_twin(page):
    # An inline image with the pixels of an image object is found as one of its places.
    page.insert_image((0, 0, 50, 50), pixmap=rgb_pixmap(10), keep_proportion=False)
    inline_image(page, (200, 200, 260, 260), 10)
    inline_image(page, (300, 300, 360, 360), 99)


def in_forms(page):
    src = pymupdf.open()
    for level in (40, 200):
        sp = src.new_page(width=100, height=100)
        sp.insert_image((0, 0, 100, 100), stream=png(level=level), keep_proportion=False)
    page.show_pdf_page(pymupdf.Rect(0, 0, 200, 200), src, 0)
    page.show_pdf_page(pymupdf.Rect(300, 300, 500, 500), src, 1)
    page.show_pdf_page(pymupdf.Rect(0, 600, 100, 700), src, 0)


@pytest.mark.parametrize("draw", [distinct_images, equal_pixels_two_objects, stacked_images,
                                  inline_twin, in_forms])
def test_image_pictures_are_where_the_library_finds_each_image(td, make_page, draw):
    page = make_page(draw)
    expected = library_image_pictures(page.own)
    found = [((g.x, g.y, g.r, g.b), g.img_id) for g in pictures(td, page.get_base_metas())]
    assert sorted(found) == sorted(expected) and expected


def test_image_listed_but_not_drawn_gives_no_picture(td):
    doc = pymupdf.open()
    page = doc.new_page(width=W, height=H)
    page.insert_image((0, 0, 50, 50), stream=png())
    page.insert_text((50, 700), "text", fontsize=10)
    image_stream = page.get_contents()[0]
    doc.update_stream(image_stream, b" ")
    p = td.Page(doc, 0, 0, 0, W, H)
    assert len(p.own.get_images()) == 1
    assert pictures(td, p.get_base_metas()) == []


@pytest.mark.parametrize("drawing, merged", [
    ((60, 112, 160, 152), [(0, 0, 180, 160)]),                     # overlap 8 high: merges
    ((60, 113, 160, 153), [(0, 0, 100, 100), (40, 93, 180, 161)]),  # 7 high: a picture of its own
])
def test_drawn_picture_merges_into_an_image_by_overlap_height(td, make_page, drawing, merged):
    xrefs = []

    def draw(page):
        xrefs.append(page.insert_image((0, 0, 100, 100), stream=png(), keep_proportion=False))
        page.draw_rect(drawing, color=(0, 0, 0), width=1)

    page = make_page(draw)
    found = pictures(td, page.get_base_metas())
    assert [(g.x, g.y, g.r, g.b) for g in found] == merged
    assert found[0].img_id == xrefs[0]


def test_page_without_text_layer_switches_to_ocr(td, make_page):
    page = make_page(lambda p: p.draw_line((10, 10), (100, 10)), anchor=False)
    assert page.get_base_metas() == []
    assert page.is_ocr is True and page.grid is None


def test_page_without_pdf_page_fails(td):
    with pytest.raises(AttributeError):
        td.Page(None, 0, 0, 0, 10, 10).get_base_metas()


@pytest.mark.parametrize("width, height", [(14401, 14400), (20000, 10369), (300, 700000)])
def test_page_over_the_pdf_maximum_area_fails_before_any_raster(td, make_page, width, height):
    page = make_page(lambda p: None, width=width, height=height)
    with pytest.raises(ValueError, match=rf"page 0 is {width} x {height} units.*"
                                         r"area of 14400 x 14400"):
        page.get_base_metas()
    assert page.grid is None and page.is_ocr is False


@pytest.mark.parametrize("width, height", [(20000, 200), (200, 20000)], ids=["wide", "tall"])
def test_long_page_within_the_maximum_area_parses(td, make_page, width, height):
    """A page of any shape within the largest page's area: its rasters reach its far end."""
    far_x, far_y = width - 100, height - 100

    def draw(page):
        page.draw_line((far_x - 60, far_y), (far_x + 60, far_y))
        page.insert_text((far_x - 50, far_y - 20), "far end", fontsize=10)

    page = make_page(draw, width=width, height=height, anchor=False)
    page.parse()
    assert page.grid.shape == page.binary.shape == (height, width)
    assert page.grid[far_y, far_x - 60:far_x + 61].all()
    assert int(page.grid.sum()) == 121
    text, rule = page.meta_list
    assert type(text) is td.Paragraph and text.text == "far end"
    assert page.binary[int(text.y) + 2, int(text.x) + 2] == 1
    assert type(rule) is td.Line and (rule.x, rule.y, rule.r) == (far_x - 60, far_y, far_x + 60)


def test_drawings_at_the_page_edge_never_wrap(td, make_page):
    def draw(page):
        page.draw_line((-20, 5), (100, 5))      # starts left of the page
        page.draw_line((500, 40), (700, 40))    # ends right of it
        page.draw_line((30, -50), (30, -10))    # wholly above it
        page.draw_rect((100, 2, 200, 60), color=(0, 0, 0), width=1)  # padded above the top

    page = make_page(draw)
    elements = page.get_base_metas()
    grid = page.grid
    assert grid[5, :101].all() and not grid[5:8, 104:].any()
    assert grid[40, 500:].all() and not grid[40, :497].any()
    assert np.flatnonzero(grid[:, 30]).tolist() == [5]
    [g] = pictures(td, elements)
    # Padded above the page's top, cut to the page.
    assert (g.x, g.y) == (80.0, 0.0)


def test_page_shown_sideways_is_read_in_its_unrotated_frame(td):
    """Its text upright in the unrotated frame, which its /Rotate shows sideways, the page is
    read in that frame, where its text runs: rasters and rectangles are the unrotated page's."""
    doc = pymupdf.open()
    page = doc.new_page(width=300, height=500)
    page.insert_text((20, 470), "Near the bottom of the unrotated page", fontsize=10)
    page.draw_line((10, 490), (290, 490))
    page.set_rotation(90)
    doc = reopened(doc)
    p = td.Page(doc, 0, 0, 0, 500, 300)
    elements = p.get_base_metas()
    assert p.grid.shape == (500, 300)
    assert p.grid[490, 10:291].all() and np.count_nonzero(p.grid) == 281
    text, rule = elements
    assert type(rule) is td.Table and (rule.x, rule.y, rule.r, rule.b) == (10, 490, 290, 490)
    [block] = doc[0].get_text("rawdict")["blocks"]
    assert type(text) is td.Paragraph and text.text == "Near the bottom of the unrotated page"
    assert (text.x, text.y, text.r, text.b) == tuple(block["bbox"])


def test_rotated_page_whose_text_reads_as_displayed_is_read_so(td):
    """On its own, the stage works in the frame the page is displayed in when the page's text
    reads along it: its rasters and its elements' rectangles are the displayed page's."""
    doc = pymupdf.open()
    page = doc.new_page(width=300, height=500)
    # Written up the unrotated page, along the page turned as displayed.
    page.insert_text((30, 470), "Along the left edge of the unrotated page", fontsize=10,
                     rotate=90)
    page.draw_line((10, 490), (290, 490))
    page.set_rotation(90)  # displayed 500 wide, 300 high: the bottom edge runs down the left
    doc = reopened(doc)
    p = td.Page(doc, 0, 0, 0, 500, 300)
    elements = p.get_base_metas()
    assert p.grid.shape == (300, 500)
    assert p.grid[10:291, 10].all() and np.count_nonzero(p.grid) == 281
    rule, text = elements
    assert type(rule) is td.Table and (rule.x, rule.y, rule.r, rule.b) == (10, 10, 10, 290)
    [block] = doc[0].get_text("rawdict")["blocks"]
    shown = pymupdf.Rect(block["bbox"]) * doc[0].rotation_matrix
    assert type(text) is td.Paragraph and text.text == "Along the left edge of the unrotated page"
    assert (text.x, text.y, text.r, text.b) == pytest.approx(tuple(shown), abs=1e-3)


def test_calling_twice_builds_everything_anew(td, make_page):
    page = make_page(lambda p: p.draw_line((10, 100), (200, 100)))
    first = page.get_base_metas()
    grid = page.grid
    second = page.get_base_metas()
    assert page.grid is not grid and all(a is not b for a, b in zip(first, second))
    assert np.array_equal(page.grid, grid)


# Drawings of two rules 2 points apart whose path items this road cannot read as straight
# pieces: such a drawing is judged whole, as one rule of its bounds.
UNREADABLE_ITEMS = {
    "a line of one point": [("l", (100, 100)), ("l", (100, 102), (300, 102))],
    "a short rectangle": [("re", (100, 100, 300)), ("l", (100, 102), (300, 102))],
    "no rectangle": [("re", None), ("l", (100, 102), (300, 102))],
    "a quad of no points": [("qu", 5), ("l", (100, 102), (300, 102))],
    "an empty item": [(), ("l", (100, 102), (300, 102))],
    "a point of text": [("l", ("a", "b"), (300, 100)), ("l", (100, 102), (300, 102))],
    "a curve": [("c", (100, 100), (150, 101), (250, 101), (300, 100)),
                ("l", (100, 102), (300, 102))],
    "items not a list": 5,
    "items as text": "lre",
}


def displayed_turned(rotation):
    """Draws a page turned by `rotation` through its /Rotate, with a line of text that reads
    along the page as displayed."""
    def draw(page):
        page.insert_text((300, 300), "a line of text read as the page is displayed",
                         fontsize=10, rotate=rotation)
        page.set_rotation(rotation)
    return draw


@pytest.mark.parametrize("rotation, rule", [(0, (100, 100, 300, 102)), (90, (740, 100, 742, 300))],
                         ids=["upright", "turned"])
@pytest.mark.parametrize("items", UNREADABLE_ITEMS.values(), ids=UNREADABLE_ITEMS.keys())
def test_drawings_whose_items_cannot_be_read_are_judged_whole(td, make_page, monkeypatch, items,
                                                              rotation, rule):
    """On a turned page too, read in the frame it is displayed in."""
    drawing = {"type": "s", "rect": (100, 100, 300, 102), "items": items}
    monkeypatch.setattr(pymupdf.Page, "get_cdrawings", lambda self, *a, **k: [dict(drawing)])
    elements = make_page(displayed_turned(rotation)).get_base_metas()
    [found] = candidates(td, elements)
    assert (found.x, found.y, found.r, found.b) == rule


def test_a_path_of_straight_pieces_is_judged_piece_by_piece(td, make_page, monkeypatch):
    # The same two rules as one path: two rules, where the whole would be one block.
    drawing = {"type": "s", "rect": (100, 100, 300, 102),
               "items": [("l", (100, 100), (300, 100)), ("l", (100, 102), (300, 102))]}
    monkeypatch.setattr(pymupdf.Page, "get_cdrawings", lambda self, *a, **k: [dict(drawing)])
    page = make_page(lambda page: None)
    page.get_base_metas()
    assert page.grid[100:103, 100:301].sum(axis=1).tolist() == [201, 0, 201]


def test_a_drawing_wholly_off_the_page_is_no_picture(td, make_page):
    def draw(page):
        page.draw_rect((650, 100, 700, 160), width=1)   # right of a 595 wide page
        page.draw_rect((100, 100, 160, 150), width=1)   # on it

    [g] = pictures(td, make_page(draw).get_base_metas())
    assert (g.x, g.y, g.r, g.b) == (88, 100 - 50 / 4 - 10, 172, 160)
