"""find_graph: picture regions of an ink mask, stretched over the captions below them."""
import cv2
import numpy as np
import pytest

import image_pages
import image_recipes as recipe


def ink(td, img):
    return td.ImageLayout(None, img).binary


def page_with_picture(caption_gap=None):
    """A 1200 x 900 page: text above, a textured picture at columns 100 .. 499, rows
    300 .. 599, text below; with `caption_gap`, a caption line that many rows below it."""
    img = image_pages.blank(1200, 900)
    image_pages.text_block(img, 30, 30, 870, 260)
    image_pages.picture(img, 100, 300, 500, 600)
    if caption_gap is not None:
        cv2.putText(img, "Figure 1 layout", (150, 600 + caption_gap + 20),
                    cv2.FONT_HERSHEY_SIMPLEX, 0.9, image_pages.BLACK, 2)
    image_pages.text_block(img, 30, 700, 870, 1170, seed=3)
    return img


def test_a_picture_without_caption(td):
    mask = ink(td, page_with_picture())
    (region,) = td.ImageLayout(None, image_pages.blank(2, 2)).find_graph(mask)
    x0, y0, x1, y1 = region
    # The smear widens the picture by 25 columns; the bands along its top and bottom edges
    # lengthen it by 17 rows.
    assert (x0, x1) == (75, 524) and (y0, y1) == (300 - 17, 599 + 17 + 1)
    assert [region] == recipe.find_graph(mask)


def test_a_caption_just_below_joins_the_picture(td):
    mask = ink(td, page_with_picture(caption_gap=25))
    lay = td.ImageLayout(None, image_pages.blank(2, 2))
    (region,) = lay.find_graph(gray=mask)
    assert region[3] >= 600 + 25 + 20  # down to the caption's baseline at least
    assert [region] == recipe.find_graph(mask)
    (apart,) = lay.find_graph(ink(td, page_with_picture(caption_gap=60)))
    assert apart[3] < 620


def test_text_and_horizontal_rules_are_no_picture(td):
    img = image_pages.blank(1200, 900)
    baselines = image_pages.text_block(img, 30, 30, 870, 1170)
    for y in baselines[::3]:
        image_pages.rule(img, 30, y + 12, 870, y + 12)
    lay = td.ImageLayout(None, img)
    assert lay.find_graph(lay.binary) == []
    assert lay.find_graph(np.zeros((50, 60), np.uint8)) == []


@pytest.mark.parametrize("rule", [2, 6], ids=["thin rules", "thick rules"])
def test_a_ruled_table_is_no_picture(td, rule):
    # Its vertical rules run over 400 rows, far more than a fifteenth of the page: smeared
    # sideways, they alone would make it a picture. A 6-pixel rule drawn on the page reaches
    # the ink mask whole; a rule of 12 pixels or more leaves its two edges, each thinner.
    img = image_pages.blank(1200, 900)
    xs, ys = [100, 300, 500, 700], list(range(200, 601, 50))
    image_pages.ruled_grid(img, xs, ys, thickness=rule)
    for y in ys[:-1]:
        for x in xs[:-1]:
            cv2.putText(img, "cell", (x + 40, y + 35), cv2.FONT_HERSHEY_SIMPLEX, 0.9,
                        image_pages.BLACK, 2)
    lay = td.ImageLayout(None, img)
    assert lay.find_graph(lay.binary) == []
    assert recipe.find_graph(lay.binary) == []
    left_out, _ = td._kernels.left_out_rules(lay.binary)
    assert np.array_equal(left_out, recipe.ruling_lines(lay.binary))


def test_a_photo_like_block_stays_a_picture_with_its_rectangle(td):
    # Random grey noise 300 rows by 500 columns, beside a ruled table that is no picture.
    img = image_pages.blank(1200, 900)
    rng = np.random.default_rng(5)
    img[700:1000, 200:700] = rng.integers(0, 256, (300, 500, 1), dtype=np.uint8)
    xs, ys = [100, 300, 500, 700], list(range(150, 551, 50))
    image_pages.ruled_grid(img, xs, ys)
    for y in ys[:-1]:  # a table holds its text in its cells; an empty grid is a drawing
        for x in xs[:-1]:
            cv2.putText(img, "cell", (x + 40, y + 35), cv2.FONT_HERSHEY_SIMPLEX, 0.9,
                        image_pages.BLACK, 2)
    lay = td.ImageLayout(None, img)
    (region,) = lay.find_graph(lay.binary)
    # Widened by the smear's 25 columns, lengthened by the long-run bands' 17 rows at most.
    assert 175 <= region[0] < 200 and 700 < region[2] <= 725
    assert 683 <= region[1] <= 700 and 990 < region[3] <= 1017
    assert [region] == recipe.find_graph(lay.binary)


@pytest.mark.parametrize("seed", range(8))
def test_regions_and_working_masks_equal_the_recipe(td, seed):
    rng = np.random.default_rng(seed)
    h, w = int(rng.integers(150, 700)), int(rng.integers(150, 700))
    mask = image_pages.random_mask(h, w, seed, density=0.01)
    for _ in range(int(rng.integers(1, 6))):  # blocks, some with caption-like bars below
        x, y = int(rng.integers(0, w - 40)), int(rng.integers(0, h - 40))
        bw, bh = int(rng.integers(w // 9, w // 2)), int(rng.integers(h // 14, h // 3))
        mask[y:y + bh, x:x + bw] = 1
        gap = int(rng.integers(1, 20))
        mask[y + bh + gap:y + bh + gap + 12, x + 30:x + 30 + bw // 2:3] = 1
    long_runs, smear = td._kernels.picture_masks(mask)
    expected_runs, expected_smear = recipe.picture_masks(mask)
    assert np.array_equal(long_runs, expected_runs) and np.array_equal(smear, expected_smear)
    lay = td.ImageLayout(None, image_pages.blank(2, 2))
    before = mask.copy()
    left_out, frames = td._kernels.left_out_rules(mask)
    lines = recipe.ruling_lines(mask)
    # Only ruling lines are left out, and the frames among them.
    assert not (left_out & ~lines).any() and not (frames & ~left_out).any()
    assert lay.find_graph(mask) == recipe.find_graph(mask, left_out)
    assert np.array_equal(mask, before)


def test_regions_are_lists_of_ints_inside_the_image(td):
    mask = np.zeros((300, 300), np.uint8)
    mask[0:120, 0:200] = 1  # smeared past the left edge: cut at it
    (region,) = td.ImageLayout(None, image_pages.blank(2, 2)).find_graph(mask)
    assert type(region) is list and all(type(v) is int for v in region)
    assert region[0] == 0 and region[2] <= 300 and region[3] <= 300


@pytest.mark.parametrize("gray, error", [
    (np.zeros((30, 30), np.int32), TypeError),
    (np.zeros((30, 30, 3), np.uint8), TypeError),
    (None, TypeError),
])
def test_masks_must_be_two_dimensional_bytes(td, gray, error):
    with pytest.raises(error):
        td.ImageLayout(None, image_pages.blank(2, 2)).find_graph(gray)
