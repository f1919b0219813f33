import base64
import contextlib
import io
import os
import re

import docx
import numpy as np
import pymupdf
import pytest
from PIL import Image

import pdfs
from export_samples import blocks, image_of


@pytest.fixture
def doc():
    """A page with drawn red square and an embedded CMYK image (xref in doc.cmyk_xref)."""
    d = pymupdf.open()
    page = d.new_page(width=200, height=300)
    page.draw_rect((20, 20, 60, 60), color=(1, 0, 0), fill=(1, 0, 0))
    pix = pymupdf.Pixmap(pymupdf.csCMYK, pymupdf.IRect(0, 0, 8, 6), False)
    pix.clear_with(0)
    pix.set_pixel(1, 1, (0, 255, 255, 0))  # red in CMYK
    xref = page.insert_image((100, 100, 140, 130), pixmap=pix)
    yield d, xref
    d.close()


class FakePixmap:
    def __init__(self, n=3):
        self.colorspace = None if n is None else pymupdf.Colorspace(
            {1: pymupdf.CS_GRAY, 3: pymupdf.CS_RGB, 4: pymupdf.CS_CMYK}[n])
        self.saved = []

    def save(self, name, fmt=None):
        self.saved.append((name, fmt))


@pytest.fixture
def recording_page(td):
    """A page whose renders are recorded and answered with a fake pixmap."""

    class RecordingPage(td.Page):
        def getPixmap(self, *args, **kwargs):
            self.renders.append((args, kwargs))
            return self.answer

    page = RecordingPage(None, 0, 0, 0, 595, 842)
    page.renders = []
    page.answer = FakePixmap()
    return page


def test_picture_without_page_does_nothing(td, tmp_cwd, monkeypatch):
    shown = []
    monkeypatch.setattr(Image.Image, "show", lambda self, title=None: shown.append(title))
    g = td.Graph.load(td.Dict({"x": 0, "y": 0, "r": 10, "b": 10, "str": "cap", "type": "graph"}))
    assert type(g) is td.Graph and g.img_id is None and g.page is None
    assert g.get_pixmap() is None
    assert g.save("out.png") is None and g.save(None) is None
    assert g.show() is None
    assert os.listdir(tmp_cwd) == [] and shown == []


def test_constructor_and_record(td):
    g = td.Graph(None, [], 1.5, 2, 30, 40.2)
    assert g.img_id is None and g.lines == []
    assert g.json() == {"x": 1, "y": 2, "r": 30, "b": 41, "str": "", "type": "graph"}
    g.img_id = 7
    assert "img_id" not in g.json()


def test_drawn_picture_renders_its_integer_rectangle(td, recording_page):
    g = td.Graph(recording_page, [], 10.4, 20.6, 100.2, 200.9)
    assert g.get_pixmap() is recording_page.answer
    assert recording_page.renders == [((), {"clip": (10, 20, 101, 201)})]


def test_picture_on_ocr_page_renders_page_units(td, recording_page):
    recording_page.is_ocr = True
    recording_page.scale = 3
    td.Graph(recording_page, [], 300, 600, 900, 1200).get_pixmap()
    clip = recording_page.renders[0][1]["clip"]
    assert clip == (100.0, 200.0, 300.0, 400.0) and all(type(v) is float for v in clip)


def test_drawn_picture_from_a_real_page(td, doc):
    d, _ = doc
    page = td.Page(d, 0, 0, 0, 200, 300)
    pix = td.Graph(page, [], 10.4, 20.6, 70.2, 80.9).get_pixmap()
    assert (pix.width, pix.height) == (61 * 3, 61 * 3)
    assert pix.pixel(90, 90)[:3] == (255, 0, 0)  # inside the red square


BLUE = (0, 153, 255)  # a fill whose red part is 0 counts as unfilled: the shape is a picture


def draw_picture_page(page):
    """A blue triangle (a drawn picture) and a word of text."""
    page.insert_text((20, 380), "anchor", fontsize=10)
    page.draw_polyline([(60, 100), (160, 100), (60, 160)], color=None,
                       fill=[c / 255 for c in BLUE], closePath=True)


def rotated_picture_document(td, rotation):
    """A 300 x 400 page showing `draw_picture_page`, as a page turned by `rotation` that the
    PDF turns back (rotation 0: the page itself), parsed."""
    pdf = pdfs.turned_pdf(draw_picture_page, (300, 400), rotation)
    doc = td.Document(pdf)
    with contextlib.redirect_stdout(io.StringIO()):
        doc.parse()
    return doc


def blue_mask(pix):
    pixels = np.frombuffer(pix.samples, np.uint8).reshape(pix.height, pix.width, pix.n)
    return (pixels[:, :, 0] < 128) & (pixels[:, :, 2] > 128)


@pytest.mark.parametrize("rotation", [0, 90, 180, 270])
def test_drawn_picture_on_a_rotated_page_renders_what_the_page_shows(td, tmp_path, rotation):
    upright = rotated_picture_document(td, 0)
    doc = rotated_picture_document(td, rotation)
    [g] = [e for e in doc.pages[0].meta_list if isinstance(e, td.Graph)]
    # The element keeps the unrotated frame, where it stands where the displayed page shows it.
    own = doc.pages[0].own
    shown = pymupdf.Rect(g.x, g.y, g.r, g.b) * own.rotation_matrix
    assert tuple(shown) == pytest.approx((40, 75, 180, 172))
    # Its render is the picture as the page shows it.
    pix = g.get_pixmap()
    assert (pix.width, pix.height) == (140 * 3, 97 * 3)
    mask = blue_mask(pix)
    assert mask.sum() == pytest.approx(100 * 60 / 2 * 9, rel=0.01)  # the triangle at zoom 3
    [ug] = [e for e in upright.pages[0].meta_list if isinstance(e, td.Graph)]
    assert (mask != blue_mask(ug.get_pixmap())).mean() < 0.005  # edge pixels of the slant
    [data] = re.findall(r'<img src="data:image/png;base64,([A-Za-z0-9+/=]+)"/>', doc.html())
    with Image.open(io.BytesIO(base64.b64decode(data))) as im:
        assert im.size == (pix.width, pix.height)
    doc.save_to_docx(str(tmp_path / "p.docx"))
    written = docx.Document(str(tmp_path / "p.docx"))
    assert [b[0] for b in blocks(written)] == ["picture", "p", "break"]
    shape = written.inline_shapes[0]
    assert image_of(written, shape).size == (pix.width, pix.height)
    # Placed at the picture's size as the page shows it, not squeezed into the unrotated frame.
    assert (shape.width.pt, shape.height.pt) == pytest.approx((pix.width / 3, pix.height / 3))


def test_embedded_image_is_the_stored_image(td, doc):
    d, xref = doc
    page = td.Page(d, 0, 0, 0, 200, 300)
    g = td.Graph(page, [], 0, 0, 3, 3)
    g.img_id = xref
    pix = g.get_pixmap()
    assert (pix.width, pix.height, pix.colorspace.n) == (8, 6, 4)


@pytest.mark.parametrize(
    "name, fmt",
    [("a.jpg", "jpeg"), ("a.b.png", "png"), ("noext", "noext"), ("a.JPG", "JPG"),
     ("a.PNG", "PNG")],
)
def test_save_format_from_extension(td, recording_page, name, fmt):
    g = td.Graph(recording_page, [], 0, 0, 10, 10)
    assert g.save(name) is None
    assert recording_page.answer.saved == [(name, fmt)]


@pytest.mark.parametrize("name, fmt", [("a.PNG", "PNG"), ("a.jpg", "jpeg")])
def test_four_component_image_under_other_names_is_written_directly(td, recording_page, name,
                                                                    fmt):
    recording_page.answer = FakePixmap(4)
    td.Graph(recording_page, [], 0, 0, 10, 10).save(name)
    assert recording_page.answer.saved == [(name, fmt)]


def test_cmyk_image_saved_as_png_is_converted_in_memory(td, doc, tmp_cwd):
    d, xref = doc
    page = td.Page(d, 0, 0, 0, 200, 300)
    g = td.Graph(page, [], 0, 0, 3, 3)
    g.img_id = xref
    bystander = tmp_cwd / "pic.png.psd"
    bystander.write_bytes(b"keep me")
    g.save(str(tmp_cwd / "pic.png"))
    assert bystander.read_bytes() == b"keep me"
    assert sorted(os.listdir(tmp_cwd)) == ["pic.png", "pic.png.psd"]
    with Image.open(tmp_cwd / "pic.png") as im:
        assert im.format == "PNG" and im.mode == "RGBA" and im.size == (8, 6)
        r, gr, b, a = im.getpixel((1, 1))
        assert r > 200 and gr < 80 and b < 80 and a == 255


def test_cmyk_with_alpha_keeps_its_alpha(td, recording_page, tmp_cwd):
    pix = pymupdf.Pixmap(pymupdf.csCMYK, pymupdf.IRect(0, 0, 4, 3), True)
    pix.set_pixel(0, 0, (0, 0, 0, 0, 0))  # transparent
    pix.set_pixel(2, 1, (0, 0, 0, 255, 255))  # opaque black
    recording_page.answer = pix
    td.Graph(recording_page, [], 0, 0, 10, 10).save("alpha.png")
    with Image.open("alpha.png") as im:
        assert im.mode == "RGBA" and im.size == (4, 3)
        assert im.getpixel((0, 0))[3] == 0
        r, g, b, a = im.getpixel((2, 1))
        assert a == 255 and max(r, g, b) < 80
    assert os.listdir(tmp_cwd) == ["alpha.png"]


def test_saved_render_is_a_real_file(td, doc, tmp_cwd):
    d, _ = doc
    g = td.Graph(td.Page(d, 0, 0, 0, 200, 300), [], 20, 20, 60, 60)
    g.save("square.jpg")
    with Image.open("square.jpg") as im:
        assert im.format == "JPEG" and im.size == (120, 120)


def test_save_checks_file_name(td, recording_page):
    g = td.Graph(recording_page, [], 0, 0, 10, 10)
    with pytest.raises(TypeError, match="Argument 'file_name' has incorrect type"):
        g.save(b"a.png")
    with pytest.raises(AttributeError):
        g.save(None)


def test_show_opens_the_viewer_with_the_caption(td, doc, monkeypatch):
    shown = []
    monkeypatch.setattr(Image.Image, "show",
                        lambda self, title=None: shown.append((self.size, self.format, title)))
    d, xref = doc
    page = td.Page(d, 0, 0, 0, 200, 300)
    caption = td.TextLine([td.Box([td.Char("图", 0, 0, 5, 5), td.Char("1", 5, 0, 9, 5)])])
    g = td.Graph(page, [caption], 20, 20, 60, 60)
    assert g.show() is None
    assert shown == [((120, 120), "PNG", "图1")]
