"""ImageLayout: the image kept, the framed ink mask, the size, the page's scale."""
import gc
import weakref

import cv2
import numpy as np
import pytest

import image_pages
import image_recipes


@pytest.fixture
def page_image():
    img = image_pages.blank(400, 300)
    image_pages.text_block(img, 30, 30, 270, 370)
    return img


def test_fields_of_a_new_layout(td, page_image):
    before = page_image.copy()
    lay = td.ImageLayout(None, page_image)
    assert lay.img is page_image
    assert np.array_equal(page_image, before)
    assert lay.binary.dtype == np.uint8 and lay.binary.shape == (400, 300)
    assert set(np.unique(lay.binary)) == {0, 1}
    assert (lay.rows, lay.cols) == (400, 300)
    assert lay.meta_list == [] and lay.meta_list is not td.ImageLayout(None, page_image).meta_list
    assert lay.page is None and lay.grid is None and lay.block_binary is None
    for name in ("grid_row", "grid_col"):
        with pytest.raises(AttributeError, match=name):
            getattr(lay, name)


@pytest.mark.parametrize(
    "shape",
    [(15, 18), (20, 300), (21, 21), (40, 30), (299, 151), (350, 650), (640, 480)],
)
def test_ink_mask_equals_the_threshold_recipe(td, shape):
    for seed in range(3):
        img = image_pages.noise_image(*shape, seed)
        expected = image_recipes.ink_mask(img)
        assert np.array_equal(td.ImageLayout(None, img).binary, expected), (shape, seed)


def test_nothing_within_ten_pixels_of_an_edge_is_ink(td):
    img = np.zeros((120, 90, 3), np.uint8)
    img[::3, ::3] = 255  # dark everywhere but a dotted grid
    ink = td.ImageLayout(None, img).binary
    assert ink[10:-10, 10:-10].any()
    frame = ink.copy()
    frame[10:-10, 10:-10] = 0
    assert not frame.any()


def test_white_images_have_no_ink_and_uniform_areas_only_a_rim(td):
    assert not td.ImageLayout(None, image_pages.blank(50, 60)).binary.any()
    # Inside the white frame, only pixels whose 15 x 15 neighbourhood reaches it are ink.
    ink = td.ImageLayout(None, np.full((80, 80, 3), 90, np.uint8)).binary
    assert ink[10, 10:70].all()
    assert not ink[17:-17, 17:-17].any()


@pytest.mark.parametrize(
    "view",
    [
        lambda a: a[:, 37:211],      # a column strip: rows at the parent's stride
        lambda a: a[::-1],           # reversed rows
        lambda a: a[:, ::2],         # every other column
        lambda a: np.asfortranarray(a),
    ],
)
def test_views_read_as_their_pixels(td, page_image, view):
    img = view(page_image)
    lay = td.ImageLayout(None, img)
    assert lay.img is img
    assert np.array_equal(lay.binary, image_recipes.ink_mask(np.ascontiguousarray(img)))


def test_the_file_is_read_only_without_an_image(td, tmp_path, page_image):
    path = tmp_path / "page.png"
    cv2.imwrite(str(path), page_image)
    from_file = td.ImageLayout(str(path))
    assert from_file.img.dtype == np.uint8 and from_file.img.shape == (400, 300, 3)
    assert np.array_equal(from_file.img, page_image)
    assert np.array_equal(from_file.binary, td.ImageLayout(None, page_image).binary)
    assert td.ImageLayout(path).rows == 400  # path-like objects too
    # With an image the path is not touched, even when there is no such file.
    assert td.ImageLayout(str(tmp_path / "missing.png"), page_image).img is page_image


def test_grey_files_are_read_as_colour(td, tmp_path):
    path = tmp_path / "grey.png"
    cv2.imwrite(str(path), np.full((30, 40), 128, np.uint8))
    assert td.ImageLayout(str(path)).img.shape == (30, 40, 3)


def test_unreadable_files_are_errors_naming_the_path(td, tmp_path):
    missing = tmp_path / "missing.png"
    with pytest.raises(FileNotFoundError, match="missing.png") as err:
        td.ImageLayout(str(missing))
    assert err.value.filename == str(missing)
    not_image = tmp_path / "notes.png"
    not_image.write_text("no pixels here")
    with pytest.raises(OSError, match="no image.*notes.png"):
        td.ImageLayout(str(not_image))
    with pytest.raises(TypeError, match="path"):
        td.ImageLayout(None)


@pytest.mark.parametrize(
    "img, error",
    [
        (np.zeros((30, 30), np.uint8), "cv2.error"),       # grey: the colour conversion refuses
        (np.zeros((30, 30, 3), np.float64), "cv2.error"),  # not 8-bit: the threshold refuses
        (np.zeros((0, 30, 3), np.uint8), "cv2.error"),
        (np.zeros((30, 30, 3), np.int64), TypeError),
        (np.zeros((3, 30, 30, 3), np.uint8), ValueError),
        (np.zeros((2**31, 0, 3), np.uint8), ValueError),  # more rows than the library counts
        # ... refused before a packed copy of the view is made
        (np.broadcast_to(np.full((1, 1, 3), 255, np.uint8), (2**31, 2, 3)), ValueError),
        (np.zeros((0, 2**32 + 5, 3), np.uint8), ValueError),
        ([[0, 0, 0]], TypeError),
    ],
)
def test_images_the_image_library_cannot_take(td, img, error):
    if error == "cv2.error":
        error = cv2.error
    with pytest.raises(error):
        td.ImageLayout(None, img)


def test_image_library_errors_carry_its_message(td):
    with pytest.raises(cv2.error, match="Invalid number of channels") as err:
        td.ImageLayout(None, np.zeros((30, 30), np.uint8))
    assert err.value.code == cv2.Error.StsError


def test_image_library_errors_without_cv2_are_runtime_errors(td, monkeypatch):
    import sys

    monkeypatch.setitem(sys.modules, "cv2", None)
    with pytest.raises(RuntimeError, match="Invalid number of channels"):
        td.ImageLayout(None, np.zeros((30, 30), np.uint8))


def test_the_page_learns_its_scale(td, page_image):
    page = td.Page(None, 0, 0, 0, 100, 133.0)
    lay = td.ImageLayout(None, img=page_image, page=page)
    assert lay.page is page
    assert page.scale == 400 / 133.0
    flat = td.Page(None, 0, 0, 0, 100, 0)
    with pytest.raises(ZeroDivisionError):
        td.ImageLayout(None, page_image, flat)
    assert flat.scale == 1


def test_fields_can_be_replaced(td, page_image):
    lay = td.ImageLayout(None, page_image)
    lay.meta_list = ["x"]
    lay.grid_row = np.zeros((2, 2), np.uint8)
    assert lay.meta_list == ["x"] and lay.grid_row.shape == (2, 2)
    lay.note = 1  # layouts take attributes of their own
    assert lay.note == 1


def test_a_layout_in_a_cycle_is_collected(td, page_image):
    page = td.Page(None, 0, 0, 0, 300, 400)
    lay = td.ImageLayout(None, page_image, page)
    page.meta_list = [lay]
    ref = weakref.ref(lay)
    del lay, page
    gc.collect()
    assert ref() is None
