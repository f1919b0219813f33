import gc
import weakref

import pymupdf
import pytest


def raw_span(text, x0, y0, y1, font="Helvetica", color=0, step=5.0):
    chars = [{"c": c, "bbox": (x0 + i * step, y0, x0 + (i + 1) * step, y1)}
             for i, c in enumerate(text)]
    return {"bbox": (x0, y0, x0 + step * max(len(text), 1), y1), "font": font, "color": color,
            "chars": chars}


def raw_line(*spans, bbox=None):
    if bbox is None:
        bbox = (min(s["bbox"][0] for s in spans), min(s["bbox"][1] for s in spans),
                max(s["bbox"][2] for s in spans), max(s["bbox"][3] for s in spans))
    return {"bbox": bbox, "spans": list(spans)}


@pytest.fixture
def pdf():
    """A page with a bold line, a coloured line and a CJK line."""
    doc = pymupdf.open()
    page = doc.new_page(width=595, height=842)
    page.insert_text((72, 100), "1.2 Scope", fontname="hebo", fontsize=12)
    page.insert_text((72, 130), "plain red", fontsize=11, color=(1, 0, 0))
    page.insert_text((72, 160), "中文标题", fontname="china-s", fontsize=11)
    yield doc
    doc.close()


class FakeOwn:
    """A PDF page that records its raw-text requests."""

    def __init__(self, blocks):
        self.blocks = blocks
        self.calls = []

    def get_text(self, option, clip=None, **kw):
        self.calls.append((option, clip))
        return {"blocks": self.blocks}


@pytest.fixture
def fake_page(td):
    def make(blocks):
        page = td.Page(None, 0, 0, 0, 595, 842)
        page.own = FakeOwn(blocks)
        return page

    return make


def element_with_blocks(td, *blocks):
    e = td.BaseElement(None, [], 0, 0, 500, 500)
    for b in blocks:
        e._blocks.append(b)
    return e


# Construction


def test_fields_after_construction(td):
    lines = [td.TextLine([td.Box([td.Char("a", 1, 2, 3, 4)])]),
             td.TextLine([td.Box([td.Char("b", 5, 6, 7, 18)])])]
    e = td.BaseElement("pg", lines, 1, 2, 3, 4, 5)
    assert e.lines is lines and e.page == "pg"
    assert e.parent is None and e.children == [] and e._blocks == []
    assert [c.str for c in e.chars] == ["a", "b"] and e.chars[0] is lines[0].chars[0]
    assert (e.x, e.y, e.r, e.b) == (1.0, 2.0, 3.0, 4.0)
    bare = td.BaseElement(None, lines)
    assert (bare.x, bare.y, bare.r, bare.b) == (1, 2, 7, 18)
    assert td.BaseElement(None, []).children is not td.BaseElement(None, []).children


@pytest.mark.parametrize("kind", ["BaseElement", "Paragraph", "Title", "Header", "Footer",
                                  "Catelog", "Graph"])
def test_lines_must_be_a_list(td, kind):
    cls = getattr(td, kind)
    with pytest.raises(TypeError, match=r"Argument 'lines' has incorrect type \(expected list, got tuple\)"):
        cls(None, ())
    with pytest.raises(TypeError, match="not iterable"):
        cls(None, None)


# Layout from raw text


def test_layout_skips_blank_lines(td):
    e = element_with_blocks(td, [raw_line(raw_span("a", 0, 0, 10)),
                                 raw_line(raw_span(" \n ", 0, 20, 30)),
                                 {"bbox": (0, 40, 5, 50), "spans": []},
                                 raw_line(raw_span("b", 0, 60, 70))])
    e.layout()
    assert [l.text for l in e.lines] == ["a", "b"]
    assert e.lines[0].b == 10  # the blank line did not grow it
    assert e.text == "ab"


@pytest.mark.parametrize("text, kept", [("\n", False), ("\r\n\t\u3000", False), (" \n", False),
                                        ("\nx\n", True), ("a\nb", True),
                                        ("\x1c\x1f\xa0\u2028", False), ("\u200b", True)])
def test_layout_blank_test_spans_white_space_of_every_kind(td, text, kept):
    e = element_with_blocks(td, [raw_line(raw_span(text, 0, 0, 10))])
    e.layout()
    assert [l.text for l in e.lines] == ([text] if kept else [])


def test_layout_blank_test_reads_every_span_of_the_line(td):
    blank, text = raw_span(" ", 0, 0, 10), raw_span("x", 10, 0, 10)
    e = element_with_blocks(td, [raw_line(blank, text)])
    e.layout()
    assert [l.text for l in e.lines] == [" x"]
    # A character that is no text fails the test wherever it stands, as a join of the texts would.
    broken = raw_span("y", 20, 0, 10)
    broken["chars"][0]["c"] = None
    e = element_with_blocks(td, [raw_line(text, broken)])
    with pytest.raises(TypeError):
        e.layout()


def test_layout_reads_spans_through_the_span_reader_on_the_class(td, monkeypatch):
    seen = []
    own = td.Box.load_span

    def reader(span):
        seen.append(span["bbox"])
        return own(span)

    monkeypatch.setattr(td.Box, "load_span", reader)
    e = element_with_blocks(td, [raw_line(raw_span("ab", 0, 0, 10))])
    e.layout()
    assert e.text == "ab" and seen == [(0, 0, 10, 10)]
    monkeypatch.undo()
    e.layout()
    assert e.text == "ab" and len(seen) == 1


def test_lines_at_one_height_in_two_blocks_merge(td):
    first = raw_line(raw_span("ab", 0, 0, 10))
    second = raw_line(raw_span("cd", 100, 1, 12))
    e = element_with_blocks(td, [first], [second])
    e.layout()
    assert len(e.lines) == 1
    line = e.lines[0]
    assert [p.text for p in line.boxs] == ["ab", "cd"]
    assert (line.x, line.y, line.r, line.b) == (0.0, 0.0, 110.0, 12.0)
    assert line.text == "abcd" and e.text == "abcd"


@pytest.mark.parametrize(
    "top, bottom, merged",
    [(10, 10, False),       # centre exactly on the last bottom: a new line
     (9.98, 10, True),      # a hair above: merged
     (-30, -20, True)],     # wholly above: merged, the line grows upwards
)
def test_merge_test_uses_the_centre_against_last_bottom(td, top, bottom, merged):
    e = element_with_blocks(td, [raw_line(raw_span("a", 0, 0, 10)),
                                 raw_line(raw_span("b", 0, top, bottom))])
    e.layout()
    assert len(e.lines) == (1 if merged else 2)
    if merged:
        assert e.lines[0].y == min(0, top)


def test_image_block_gives_empty_entry(td, fake_page):
    page = fake_page([{"type": 1, "bbox": (0, 0, 1, 1)},
                      {"lines": [raw_line(raw_span("x", 0, 0, 10))]}])
    e = td.Paragraph(page, [], 0, 0, 100, 100)
    assert e.get_blocks() == [[], [raw_line(raw_span("x", 0, 0, 10))]]
    e.layout()
    assert e.text == "x"


def test_layout_replaces_lines_and_repeats_equally(td):
    e = element_with_blocks(td, [raw_line(raw_span("ab", 0, 0, 10))])
    old = e.lines
    e.layout()
    first = e.lines
    e.layout()
    assert old == [] and e.lines is not first and e.lines == first
    assert (e.x, e.y, e.r, e.b) == (0.0, 0.0, 500.0, 500.0)


def test_failed_layout_keeps_lines_built_so_far_and_old_chars(td):
    good = raw_line(raw_span("a", 0, 0, 10))
    e = element_with_blocks(td, [good, {"bbox": (0, 50, 1, 60)}])
    e.chars = before = [td.Char("z")]
    with pytest.raises(KeyError):
        e.layout()
    assert [l.text for l in e.lines] == ["a"] and e.chars is before


def test_get_blocks_fetches_own_rectangle_until_found(td, fake_page):
    page = fake_page([])
    e = td.Paragraph(page, [], 1.5, 2.25, 30.75, 40)
    assert e.get_blocks() is e._blocks and e._blocks == []
    e.get_blocks()
    assert page.own.calls == [("rawdict", (1.5, 2.25, 30.75, 40.0))] * 2
    page.own.blocks = [{"lines": []}]
    e.get_blocks()
    e.get_blocks()
    e.layout()
    assert len(page.own.calls) == 3 and e._blocks == [[]]


def test_get_blocks_without_pdf_page(td):
    assert td.Paragraph(None, [], 0, 0, 9, 9).get_blocks() == []
    page = td.Page(None, 0, 0, 0, 10, 10)
    e = td.Paragraph(page, [], 0, 0, 9, 9)
    e.layout()
    assert e.lines == [] and e.chars == [] and e.text == ""


def test_get_blocks_without_blocks_key(td, fake_page):
    page = fake_page([])
    page.own.get_text = lambda *a, **k: {}
    e = td.Paragraph(page, [], 0, 0, 9, 9)
    with pytest.raises(KeyError):
        e.get_blocks()
    assert e._blocks == []


def test_layout_from_a_pdf_page(td, pdf):
    page = td.Page(pdf, 0, 0, 0, 595, 842)
    e = td.Paragraph(page, [], 50, 80, 400, 170)
    e.layout()
    assert [l.text for l in e.lines] == ["1.2 Scope", "plain red", "中文标题"]
    bold, red, cjk = e.lines
    assert all("Bold" in c.font for c in bold.chars)
    assert {c.color for c in red.chars} == {0xFF0000}
    assert {c.color for c in cjk.chars} == {0}
    assert e.chars == [c for l in e.lines for c in l.chars]
    assert e.text == "1.2 Scopeplain red中文标题"


# Text, document position, records


def test_text_refills_empty_chars(td):
    line = td.TextLine([td.Box([td.Char("a", 0, 0, 1, 1), td.Char("b", 1, 0, 2, 1)])])
    e = td.Paragraph(None, [line])
    e.chars = []
    assert e.text == "ab"
    assert len(e.chars) == 2
    e.chars = None
    assert e.text == "ab" and len(e.chars) == 2
    assert str(e) == "ab"


@pytest.mark.parametrize("page_box, expected", [((0, 842, 595, 1684), 942.0),
                                                 (None, 100.0),
                                                 ((0, 842, 595, 845), 100.0)])
def test_global_y(td, page_box, expected):
    page = None if page_box is None else td.Page(None, 1, *page_box)
    assert td.Paragraph(page, [], 0, 100, 10, 120).global_y == expected


def test_record_and_load(td):
    rec = {"x": 10, "y": 20, "r": 110, "b": 40, "str": "ab", "type": "paragraph"}
    p = td.Paragraph.load(td.Dict(rec))
    assert type(p) is td.Paragraph and p.page is None and p._blocks == []
    assert len(p.lines) == 1 and len(p.lines[0].boxs) == 1
    assert [(c.str, c.x, c.y, c.r, c.b) for c in p.chars] == [
        ("a", 10.0, 20.0, 110.0, 40.0), ("b", 10.0, 20.0, 110.0, 40.0)]
    assert p.text == "ab"
    assert p.json() == rec and list(p.json()) == list(rec)


def test_load_of_empty_text(td):
    p = td.Graph.load(td.Dict({"x": 0, "y": 0, "r": 5, "b": 5, "str": ""}))
    assert len(p.lines) == 1 and len(p.lines[0].boxs) == 1
    assert p.chars == [] and p.text == ""


@pytest.mark.parametrize("missing", ["str", "x", "r"])
def test_load_of_incomplete_record_fails(td, missing):
    rec = {"x": 10, "y": 20, "r": 110, "b": 40, "str": "ab"}
    del rec[missing]
    with pytest.raises(TypeError):
        td.Paragraph.load(td.Dict(rec))


def test_self_referencing_objects_are_collected(td):
    line = td.TextLine([])
    line.boxs.append(line)
    graph = td.Graph(None, [line])
    graph.img_id = graph
    graph.children.append(graph)
    refs = weakref.ref(line), weakref.ref(graph)
    del line, graph
    gc.collect()
    assert refs[0]() is None and refs[1]() is None


def test_element_page_cycle_is_collected(td):
    page = td.Page(None, 0, 0, 0, 10, 10)
    e = td.Paragraph(page, [], 0, 0, 5, 5)
    page.meta_list.append(e)
    refs = weakref.ref(page), weakref.ref(e)
    del page, e
    gc.collect()
    assert refs[0]() is None and refs[1]() is None


@pytest.fixture(scope="module", params=[0, 90])
def mixed_pdf(request):
    """Text, two pictures and text past the page's edge, on an upright and a turned page."""
    import cv2
    import numpy as np

    doc = pymupdf.open()
    page = doc.new_page(width=400, height=500)
    image = np.random.default_rng(1).integers(0, 255, (40, 60, 3), np.uint8)
    page.insert_image((20, 300, 200, 400), stream=cv2.imencode(".png", image)[1].tobytes())
    page.insert_image((220, 300, 380, 400), stream=cv2.imencode(".jpg", image)[1].tobytes())
    for i in range(6):
        page.insert_text((30, 40 + 14 * i), f"Line {i} of text 中文", fontname="china-s",
                         fontsize=10)
    page.insert_text((-20, 150), "past the left edge", fontsize=10)
    page.set_rotation(request.param)
    doc = pymupdf.open("pdf", doc.tobytes())
    yield doc
    doc.close()


@pytest.mark.parametrize("clip", [
    (0, 0, 400, 500), (25, 30, 200, 60), (60, 40, 90, 45), (20, 300, 200, 400),
    (-30, 140, 40, 160), (100, 100, 100, 200), (300, 40, 3, 160), (500, 600, 700, 800),
])
def test_raw_text_of_a_rectangle_is_the_librarys(td, mixed_pdf, clip):
    page = td.Page(mixed_pdf, 0, 0, 0, 400, 500)
    e = td.BaseElement(page, [], *clip)
    found = page.own.get_text("rawdict", clip=clip)["blocks"]
    assert e.get_blocks() == [b.get("lines", []) for b in found]
    if found:  # kept: a second call does not ask the page again
        assert e._blocks is e.get_blocks()
