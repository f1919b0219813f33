"""Embedded images PyMuPDF cannot decode: the page and the document go on, the picture keeps
its rectangle and shows the page rendered at its place (or nothing, when that fails too), the
exports write the rest, and a warning names the page."""
import base64
import io
import re
import warnings

import docx
import pymupdf
import pytest
from PIL import Image

from export_samples import blocks
from pdfs import (IMAGE_RECT, TWIN_RECT, UNDECODABLE_PIXELS, UNLOADABLE_IMAGES,
                  broken_image_pdf)

UNLOADABLE = pytest.mark.parametrize("breakage", UNLOADABLE_IMAGES.values(),
                                     ids=UNLOADABLE_IMAGES.keys())


def undecodable(page, when):
    """The warning about page `page`'s damaged image: `when` is "parse" (its pictures will show
    the page) or "pixmap" (the picture shows it)."""
    outcome = "its pictures will show the page" if when == "parse" else "the picture shows the page"
    return (rf"^page {page}: PyMuPDF cannot decode the embedded image \d+ \(code=\d+: .+\); "
            + outcome)


def parsed(td, pdf, page=1):
    doc = td.Document(pdf)
    with pytest.warns(UserWarning, match=undecodable(page, "parse")) as caught:
        doc.parse()
    assert len(caught) == 1
    return doc


def picture(td, page, rect=IMAGE_RECT):
    [g] = [e for e in page.meta_list if isinstance(e, td.Graph) and e.rect == rect]
    return g


def rendered(pdf, page, rect=IMAGE_RECT, rotation=0):
    """The page's region rendered by PyMuPDF at zoom 3, the page turned to `rotation`."""
    lib = pymupdf.open("pdf", pdf)
    lib[page].set_rotation(rotation)
    return lib[page].get_pixmap(matrix=pymupdf.Matrix(3, 3), clip=rect)


@UNLOADABLE
def test_unloadable_image_keeps_its_picture_and_every_page(td, breakage, capsys):
    doc = parsed(td, broken_image_pdf(breakage))
    assert [line for line in capsys.readouterr().out.splitlines() if "page" in line] == [
        "start parse page 0", "start parse page 1", "start parse page 2"]
    assert len(doc.pages) == 3
    for number, page in enumerate(doc.pages):
        g = picture(td, page)
        assert g.img_id == page.own.get_images()[0][0]
        assert g.text == f"Figure {number}"
        assert [e.text for e in page.meta_list if isinstance(e, td.Paragraph)] == [
            f"Page {number} text"]


@UNLOADABLE
def test_unloadable_image_shows_the_page_rendered_at_its_place(td, breakage):
    pdf = broken_image_pdf(breakage)
    doc = parsed(td, pdf)
    with pytest.warns(UserWarning, match=undecodable(1, "pixmap")):
        pix = picture(td, doc.pages[1]).get_pixmap()
    expected = rendered(pdf, 1)
    assert (pix.width, pix.height) == (300, 300)
    assert pix.samples == expected.samples
    # The decodable images of the other pages are still their own stored pixels.
    for page in (doc.pages[0], doc.pages[2]):
        g = picture(td, page)
        assert g.get_pixmap().samples == pymupdf.Pixmap(doc, g.img_id).samples


def test_image_on_a_turned_page_is_rendered_upright(td):
    pdf = broken_image_pdf(UNLOADABLE_IMAGES["width of zero"], rotation=90)
    doc = parsed(td, pdf)
    g = picture(td, doc.pages[1])
    with pytest.warns(UserWarning, match=undecodable(1, "pixmap")):
        pix = g.get_pixmap()
    assert pix.samples == rendered(pdf, 1, rotation=0).samples


def test_pixels_that_cannot_be_decoded_do_not_stop_the_comparison_of_images(td):
    # The twin's pixels are compared with the damaged image's: a decoding error there ended the
    # page. The damaged image stays where it is drawn.
    pdf = broken_image_pdf(UNDECODABLE_PIXELS, twin=True)
    doc = parsed(td, pdf)
    page = doc.pages[1]
    damaged, twin = picture(td, page), picture(td, page, TWIN_RECT)
    assert damaged.img_id != twin.img_id
    with pytest.warns(UserWarning, match=undecodable(1, "pixmap")):
        assert damaged.get_pixmap().samples == rendered(pdf, 1).samples
    assert twin.get_pixmap().samples == pymupdf.Pixmap(doc, twin.img_id).samples


def html_images(html):
    return [Image.open(io.BytesIO(base64.b64decode(data))).size
            for data in re.findall(r'<img src="data:image/png;base64,([^"]+)"/>', html)]


def docx_pictures(doc, tmp_path):
    target = tmp_path / "out.docx"
    doc.save_to_docx(str(target))
    return [b for b in blocks(docx.Document(str(target))) if b[0] == "picture"]


@pytest.mark.parametrize("breakage", [*UNLOADABLE_IMAGES.values(), UNDECODABLE_PIXELS],
                         ids=[*UNLOADABLE_IMAGES.keys(), "pixels that cannot be decoded"])
def test_exports_show_the_rendered_place(td, breakage, tmp_path):
    doc = td.Document(broken_image_pdf(breakage))
    with warnings.catch_warnings():
        # Pixels are decoded only when they must be compared: parse tells of the unloadable.
        warnings.simplefilter("ignore")
        doc.parse()
    with pytest.warns(UserWarning, match=undecodable(1, "pixmap")):
        html = doc.html()
    assert html_images(html) == [(40, 40), (300, 300), (40, 40)]
    assert all(f"<p>Figure {n}</p>" in html for n in range(3))
    with pytest.warns(UserWarning, match=undecodable(1, "pixmap")):
        pictures = docx_pictures(doc, tmp_path)
    assert pictures == [("picture", 100 * 12700, 100 * 12700)] * 3


def test_picture_without_image_when_the_render_fails_too(td, monkeypatch, tmp_path):
    doc = parsed(td, broken_image_pdf(UNLOADABLE_IMAGES["JPX data without its header"]))
    g = picture(td, doc.pages[1])

    def fails(page, matrix=None, clip=None):
        raise pymupdf.mupdf.FzErrorLimit("code=5: Overly large image")

    monkeypatch.setattr(td.Page, "getPixmap", fails)
    no_image = r"; the page cannot be rendered at its place either \(.*Overly large image\): " \
               r"the picture has no image$"
    with pytest.warns(UserWarning, match=r"^page 1: .*" + no_image):
        assert g.get_pixmap() is None
    with pytest.warns(UserWarning, match=no_image):
        html = doc.html()
    assert html_images(html) == [(40, 40), (40, 40)]
    assert all(f"<p>Figure {n}</p>" in html for n in range(3))
    with pytest.warns(UserWarning, match=no_image):
        assert len(docx_pictures(doc, tmp_path)) == 2
    with pytest.warns(UserWarning, match=no_image):
        assert g.save(str(tmp_path / "picture.png")) is None
    assert not (tmp_path / "picture.png").exists()


def test_other_errors_still_raise(td):
    doc = parsed(td, broken_image_pdf(UNLOADABLE_IMAGES["width of zero"]))
    g = picture(td, doc.pages[0])
    g.img_id = 10 ** 6  # no such object: PyMuPDF's own argument error, not a damaged image
    with pytest.raises(ValueError):
        g.get_pixmap()


def test_warning_turned_into_an_error_stops_the_parse(td):
    doc = td.Document(broken_image_pdf(UNLOADABLE_IMAGES["width of zero"]))
    with pytest.raises(UserWarning, match=undecodable(1, "parse")):
        doc.parse()


@UNLOADABLE
def test_layout_outlines_mark_the_unloadable_image(td, breakage, tmp_path):
    doc = td.Document(broken_image_pdf(breakage))
    target = tmp_path / "layout.pdf"
    doc.save_layout(str(target))
    outlined = {tuple(d["rect"]) for d in pymupdf.open(str(target))[1].get_drawings()}
    assert IMAGE_RECT in outlined
