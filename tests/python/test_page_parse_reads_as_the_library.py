"""Inside parse the page and its rectangles are read by faster roads than the library's own
get_text; they must read what a direct reading of the page reads: content hidden by a clipping
path, text shown as a clipping path, content added while the page is analysed."""
import cv2
import numpy as np
import pymupdf
import pytest

W, H = 300, 300


def clipped_page(kind):
    doc = pymupdf.open()
    page = doc.new_page(width=W, height=H)
    page.insert_text((20, 30), "visible heading text", fontsize=10)
    if kind == "image":
        image = cv2.GaussianBlur(
            np.random.default_rng(0).integers(0, 255, (60, 60, 3), np.uint8), (5, 5), 2)
        page.insert_image((100, 100, 200, 200), stream=cv2.imencode(".png", image)[1].tobytes())
        xref = page.get_contents()[-1]
        # The same drawing, inside a clipping path that leaves the image out.
        doc.update_stream(xref, b"q 0 0 20 20 re W n\n" + doc.xref_stream(xref) + b"\nQ")
    else:
        font = page.get_fonts()[0][4]
        xref = page.get_contents()[0]
        doc.update_stream(xref, doc.xref_stream(xref) + (
            f"\nq 0 0 20 20 re W n BT /{font} 12 Tf 100 150 Td (hidden words) Tj ET Q"
        ).encode())
    return pymupdf.open("pdf", doc.tobytes())


@pytest.mark.parametrize("kind, found", [
    # Text a clip cuts away is no text of the page; an image under a clip is still listed.
    ("text", ["Paragraph"]),
    ("image", ["Paragraph", "Graph"]),
])
def test_parse_reads_content_under_a_clip_as_the_library(td, kind, found):
    doc = clipped_page(kind)
    seen = {}

    class Watched(td.Page):
        def get_base_metas(self):
            base = super().get_base_metas()
            seen["inside"] = [(type(e).__name__, e.text) for e in base]
            return base

    Watched(doc, 0, 0, 0, W, H).parse()
    direct = [(type(e).__name__, e.text) for e in td.Page(doc, 0, 0, 0, W, H).get_base_metas()]
    assert sorted(name for name, _ in direct) == sorted(found)
    assert seen["inside"] == direct


def test_parse_sees_content_added_during_the_analysis(td):
    doc = pymupdf.open()
    doc.new_page(width=W, height=H).insert_text((20, 30), "first words", fontsize=10)
    doc = pymupdf.open("pdf", doc.tobytes())
    seen = {}

    class Stamped(td.Page):
        def get_base_metas(self):
            base = super().get_base_metas()
            self.own.insert_text((20, 200), "stamped later", fontsize=10)
            seen["blocks"] = td.Paragraph(self, [], 0, 180, W, 220).get_blocks()
            return base

    Stamped(doc, 0, 0, 0, W, H).parse()
    direct = td.Paragraph(td.Page(doc, 0, 0, 0, W, H), [], 0, 180, W, 220).get_blocks()
    assert direct  # the library reads the stamp
    assert seen["blocks"] == direct


def test_parse_reads_clipping_text_of_a_rectangle_as_the_library(td):
    doc = pymupdf.open()
    page = doc.new_page(width=W, height=H)
    page.insert_text((20, 30), "visible heading text", fontsize=10)
    font = page.get_fonts()[0][4]
    xref = page.get_contents()[0]
    # Text shown as a clipping path (render mode 7), inside its own graphics state.
    doc.update_stream(xref, doc.xref_stream(xref) + (
        f"\nq BT 7 Tr /{font} 40 Tf 10 100 Td (CLIP) Tj ET Q").encode())
    doc = pymupdf.open("pdf", doc.tobytes())
    rect = (0, 150, W, 220)
    seen = {}

    class Watched(td.Page):
        def get_base_metas(self):
            base = super().get_base_metas()
            seen["blocks"] = td.Paragraph(self, [], *rect).get_blocks()
            return base

    Watched(doc, 0, 0, 0, W, H).parse()
    direct = td.Paragraph(td.Page(doc, 0, 0, 0, W, H), [], *rect).get_blocks()
    assert direct  # the library reads the clipping text
    assert seen["blocks"] == direct
