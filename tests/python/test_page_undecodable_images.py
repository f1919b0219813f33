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

import pdfs
from export_samples import blocks
from pdfs import (IMAGE_RECT, TWIN_RECT, UNDECODABLE_PIXELS, UNLOADABLE_IMAGES,
                  broken_image_pdf, picture as noise, to_bytes)

UNLOADABLE = pytest.mark.parametrize("breakage", UNLOADABLE_IMAGES.values(),
                                     ids=UNLOADABLE_IMAGES.keys())


def undecodable(page, when):
    """The warning about page `page`'s damaged image: `when` is "parse" (its picture will show
    the page) or "pixmap" (the picture shows it)."""
    outcome = "its picture will show the page" if when == "parse" else "the picture shows the page"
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


def test_image_on_a_page_shown_sideways_is_rendered_upright(td):
    """The page's text stands upright in its unrotated frame, where the page is read: so does
    the render."""
    pdf = broken_image_pdf(UNLOADABLE_IMAGES["width of zero"], rotation=90)
    doc = parsed(td, pdf)
    assert [(type(e).__name__, e.text) for e in doc.pages[1].meta_list] == [
        ("Paragraph", "Page 1 text"), ("Graph", "Figure 1")]
    g = picture(td, doc.pages[1])
    with pytest.warns(UserWarning, match=undecodable(1, "pixmap")):
        pix = g.get_pixmap()
    assert pix.samples == rendered(pdf, 1, rotation=0).samples


def draw_captioned_image(page):
    """A line of text and an image 140 wide and 70 high that holds a caption."""
    page.insert_text((20, 30), "Page text", fontsize=10)
    page.insert_image(pymupdf.Rect(20, 100, 160, 170), pixmap=pdfs.picture(40, 20, seed=5))
    page.insert_text((30, 150), "Figure 1", fontsize=10)


def with_zero_widths(pdf):
    """`pdf` with every image of its first page given a width of 0."""
    doc = pymupdf.open("pdf", pdf)
    for xref, *_ in doc[0].get_images(full=True):
        doc.xref_set_key(xref, "Width", "0")
    return doc.tobytes()


@pytest.mark.parametrize("rotation", [90, 180, 270])
def test_image_on_a_page_read_as_displayed_is_rendered_as_displayed(td, tmp_path, rotation):
    """Where the page is read as displayed, the picture shows its place as displayed (the
    upright page's render of it), and the DOCX sizes it so."""
    size = (400, 300)
    upright = parsed(td, with_zero_widths(pdfs.upright_pdf(draw_captioned_image, size).tobytes()),
                     page=0)
    doc = parsed(td, with_zero_widths(pdfs.turned_pdf(draw_captioned_image, size, rotation)),
                 page=0)
    [g] = [e for e in doc.pages[0].meta_list if isinstance(e, td.Graph)]
    [ug] = [e for e in upright.pages[0].meta_list if isinstance(e, td.Graph)]
    with pytest.warns(UserWarning, match=undecodable(0, "pixmap")):
        pix, upix = g.get_pixmap(), ug.get_pixmap()
    assert (pix.width, pix.height) == (upix.width, upix.height) == (140 * 3, 70 * 3)
    assert pix.samples == upix.samples
    with pytest.warns(UserWarning, match=undecodable(0, "pixmap")):
        assert docx_pictures(doc, tmp_path) == [("picture", 140 * 12700, 70 * 12700)]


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


@UNLOADABLE
def test_the_unloadable_image_is_placed_without_decoding_the_others(td, breakage, monkeypatch):
    # Its place is found on a copy of the page, where a stand-in takes it: a stand-in equals no
    # other image, so no image there needs its pixels compared. The one other image of the
    # page is alone where it is drawn and needs no comparison either.
    decoded = []
    decode = pymupdf.mupdf.fz_get_pixmap_from_image

    def counting(*args):
        decoded.append(args[0])
        return decode(*args)

    monkeypatch.setattr(pymupdf.mupdf, "fz_get_pixmap_from_image", counting)
    doc = parsed(td, broken_image_pdf(breakage, twin=True))
    page = doc.pages[1]
    assert picture(td, page).rect == IMAGE_RECT and picture(td, page, TWIN_RECT)
    assert decoded == []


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


@pytest.mark.parametrize("drawn, outcome", [
    (1, "its picture will show the page rendered at its place"),
    (2, "its 2 pictures will show the page rendered at their places"),
    (0, "no place on the page where it is drawn was found: it has no picture"),
])
def test_the_warning_says_what_becomes_of_the_image(td, drawn, outcome):
    doc = pymupdf.open()
    page = doc.new_page(width=400, height=300)
    page.insert_text((20, 30), "Some text", fontsize=10)
    xref = page.insert_image(pymupdf.Rect(IMAGE_RECT), pixmap=noise(40, 40))
    if drawn == 0:  # listed among the page's resources, but never drawn
        doc.update_stream(page.get_contents()[-1], b"")
    if drawn == 2:
        page.insert_image(pymupdf.Rect(TWIN_RECT), xref=xref)
    doc.xref_set_key(xref, "Width", "0")
    parsed_doc = td.Document(to_bytes(doc))
    with pytest.warns(UserWarning) as caught:
        parsed_doc.parse()
    assert [str(w.message).split("; ")[-1] for w in caught] == [outcome]
    pictures = [e for e in parsed_doc.pages[0].meta_list if isinstance(e, td.Graph)]
    assert len(pictures) == drawn and all(g.img_id == xref for g in pictures)


def test_each_picture_shows_its_own_image(td):
    # Two images that cannot be loaded on one page, one of them drawn twice, beside one that
    # can: each stand-in is found at the places of its own image only.
    rects = [(20, 50, 80, 110), (120, 50, 180, 110), (220, 50, 280, 110), (20, 150, 80, 210)]
    doc = pymupdf.open()
    page = doc.new_page(width=400, height=300)
    page.insert_text((20, 30), "Some text", fontsize=10)
    width_zero, no_header, sound = (page.insert_image(pymupdf.Rect(r), pixmap=noise(20, 20, k))
                                    for k, r in enumerate(rects[:3]))
    page.insert_image(pymupdf.Rect(rects[3]), xref=no_header)
    doc.xref_set_key(width_zero, "Width", "0")
    breakage, keys = UNLOADABLE_IMAGES["JPX data without its header"]
    doc.update_stream(no_header, breakage, compress=False)
    for key, value in keys.items():
        doc.xref_set_key(no_header, key, value)
    parsed_doc = td.Document(to_bytes(doc))
    with pytest.warns(UserWarning) as caught:
        parsed_doc.parse()
    assert sorted(str(w.message).split("; ")[-1] for w in caught) == [
        "its 2 pictures will show the page rendered at their places",
        "its picture will show the page rendered at its place"]
    shown = {g.rect: g.img_id for g in parsed_doc.pages[0].meta_list if isinstance(g, td.Graph)}
    assert shown == {rects[0]: width_zero, rects[1]: no_header, rects[2]: sound,
                     rects[3]: no_header}


def test_other_errors_still_raise(td):
    doc = parsed(td, broken_image_pdf(UNLOADABLE_IMAGES["width of zero"]))
    g = picture(td, doc.pages[0])
    g.img_id = 10 ** 6  # no such object: PyMuPDF's own argument error, not a damaged image
    with pytest.raises(ValueError):
        g.get_pixmap()


def failing_with(error):
    def fails(*args, **kwargs):
        raise error("no fault of the document")

    return fails


# The errors of the system (out of memory), an abort and a request to try later are no fault of
# the document: they never make an image undecodable. (An argument error can be: PyMuPDF
# raises one for pixels of 7 bits, UNDECODABLE_PIXELS.)
NO_FAULT_OF_THE_DOCUMENT = pytest.mark.parametrize("error", ["FzErrorSystem", "FzErrorAbort",
                                                             "FzErrorTrylater"])


@NO_FAULT_OF_THE_DOCUMENT
@pytest.mark.parametrize("step", ["pdf_load_image", "pdf_new_graft_map"])
def test_errors_that_are_no_fault_of_the_document_stop_the_parse(td, monkeypatch, error, step):
    # Loading the page's images, and copying the page to place the one that cannot be loaded.
    error = getattr(pymupdf.mupdf, error)
    monkeypatch.setattr(pymupdf.mupdf, step, failing_with(error))
    doc = td.Document(broken_image_pdf(UNLOADABLE_IMAGES["width of zero"]))
    with pytest.raises(error, match="no fault of the document"):
        doc.parse()


@NO_FAULT_OF_THE_DOCUMENT
def test_errors_that_are_no_fault_of_the_document_stop_the_picture(td, monkeypatch, error):
    doc = parsed(td, broken_image_pdf(UNLOADABLE_IMAGES["width of zero"]))
    g = picture(td, doc.pages[1])
    error = getattr(pymupdf.mupdf, error)
    monkeypatch.setattr(td.Page, "getPixmap", failing_with(error))
    with pytest.raises(error, match="no fault of the document"):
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
