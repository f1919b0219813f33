import PIL.Image
import pymupdf
import pytest


@pytest.fixture
def pdf():
    doc = pymupdf.open()
    for _ in range(3):
        doc.new_page(width=200, height=100).insert_text((20, 50), "view me")
    yield doc
    doc.close()


@pytest.fixture
def shown(monkeypatch):
    """The images sent to the viewer, as (size, title)."""
    seen = []
    monkeypatch.setattr(PIL.Image.Image, "show",
                        lambda image, title=None: seen.append((image.size, title)))
    return seen


def test_show_opens_the_whole_page_at_zoom_3(td, pdf, shown):
    assert td.Page(pdf, 2).show() is None
    assert td.Page.show(self=td.Page(pdf, 0)) is None
    assert shown == [((600, 300), "2"), ((600, 300), "0")]


def test_save_writes_the_render_as_png(td, pdf, tmp_path):
    path = tmp_path / "page.img"  # PNG whatever the name says
    assert td.Page(pdf, 0).save(str(path)) is None
    with PIL.Image.open(path) as image:
        assert image.format == "PNG" and image.size == (600, 300)


def test_save_checks_the_file_name(td, pdf, tmp_cwd):
    with pytest.raises(TypeError, match="file_name"):
        td.Page(pdf, 0).save(5)
    assert list(tmp_cwd.iterdir()) == []
    with pytest.raises(Exception, match="no output"):  # None goes on to the PDF library
        td.Page(pdf, 0).save(None)


def test_draw_rect_on_top_of_the_page(td, pdf):
    page = td.Page(pdf, 1)
    assert page.drawRect((10, 10, 60, 40)) is None
    assert page.drawRect(rect=pymupdf.Rect(70, 10, 120, 40), color=(1, 0, 0),
                         fill=(0, 0, 1)) is None
    first, second = pdf[1].get_drawings()
    assert first["rect"] == pymupdf.Rect(10, 10, 60, 40)
    # Width 1; with no colours the library strokes in its default black.
    assert first["width"] == 1 and first["color"] == (0, 0, 0) and first["fill"] is None
    assert second["rect"] == pymupdf.Rect(70, 10, 120, 40)
    assert second["color"] == (1, 0, 0) and second["fill"] == (0, 0, 1)
    # On top: the rectangles come after the page's text in the content.
    assert pdf[1].read_contents().rstrip().endswith(b"Q")
    assert pdf[0].get_drawings() == []


@pytest.mark.parametrize("view", [lambda p: p.show(), lambda p: p.save("x.png"),
                                  lambda p: p.drawRect((0, 0, 1, 1))])
def test_views_need_a_pdf_page(td, view, shown, tmp_cwd):
    page = td.Page.load(td.Dict({"x": 0, "y": 0, "r": 10, "b": 10, "meta_list": []}))
    with pytest.raises(AttributeError):
        view(page)
    assert shown == [] and list(tmp_cwd.iterdir()) == []


def test_draw_rect_finishes_its_own_shape_with_width_1(td, pdf, shape_calls):
    page = td.Page(pdf, 0)
    shape_calls.clear()
    page.drawRect([1, 2, 30, 40])
    page.drawRect((5, 5, 9, 9), (0, 1, 0), None)
    finished = [(args, kwargs) for name, args, kwargs in shape_calls if name == "finish"]
    assert [dict(zip(("width", "color", "fill"), args), **kwargs) for args, kwargs in finished] == [
        {"width": 1, "color": None, "fill": None}, {"width": 1, "color": (0, 1, 0), "fill": None}]
    assert [name for name, _, _ in shape_calls] == ["draw_rect", "finish", "commit"] * 2
    assert shape_calls[0][1] == (pymupdf.Rect(1, 2, 30, 40),)
    assert all(kwargs.get("overlay", True) is True
               for name, _, kwargs in shape_calls if name == "commit")
