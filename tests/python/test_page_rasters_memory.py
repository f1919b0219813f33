"""Page rasters live in memory of their own: views the caller keeps must stay valid and
untouched, every new raster must start zero, and a scanned page's rasters take memory only
where something was written."""
import gc
import os

import numpy as np
import pymupdf
import pytest

from scanned_memory import TEXT_PAGES, measure

W, H = 595, 842


def ruled_pdf(offset):
    doc = pymupdf.open()
    page = doc.new_page(width=W, height=H)
    page.insert_text((50, 60), "Heading of the page", fontsize=14)
    xs, ys = [50 + offset, 200 + offset, 350 + offset], [200, 240, 280]
    for x in xs:
        page.draw_line((x, ys[0]), (x, ys[-1]))
    for y in ys:
        page.draw_line((xs[0], y), (xs[-1], y))
    for i, y in enumerate(ys[:-1]):
        for j, x in enumerate(xs[:-1]):
            page.insert_text((x + 10, y + 25), f"c{i}{j}", fontsize=10)
    return pymupdf.open("pdf", doc.tobytes())


def parsed_page(td, offset):
    page = td.Page(ruled_pdf(offset), 0, 0, 0, W, H)
    page.parse()
    return page


def test_kept_views_outlive_their_page_and_are_not_reused(td):
    page = parsed_page(td, 0)
    grid, binary = page.grid, page.binary
    tables = [e for e in page.meta_list if isinstance(e, td.Table)]
    views = [t.grid for t in tables if isinstance(t.grid, np.ndarray)]
    kept = [a.copy() for a in [grid, binary, *views]]
    assert grid.any() and binary.any()
    del page, tables
    gc.collect()
    for offset in (40, 80, 120):
        other = parsed_page(td, offset)
        del other
        gc.collect()
    for now, before in zip([grid, binary, *views], kept):
        assert np.array_equal(now, before)


def test_new_rasters_start_zero_after_reuse(td):
    for offset in (0, 40):
        page = parsed_page(td, offset)
        page.grid[...] = 7
        page.binary[...] = 7
        del page
        gc.collect()
    doc = pymupdf.open()
    doc.new_page(width=W, height=H)
    blank = td.Page(doc, 0, 0, 0, W, H)
    blank.parse()  # no text layer: zero rasters of the page's size
    assert not blank.grid.any() and not blank.binary.any()


def test_raster_is_an_ordinary_writable_array(td):
    page = parsed_page(td, 0)
    g = page.grid
    assert g.flags.writeable and g.flags.c_contiguous and g.dtype == np.int64
    assert np.array_equal(np.frombuffer(g.tobytes(), np.int64).reshape(g.shape), g)
    import pickle
    assert np.array_equal(pickle.loads(pickle.dumps(g)), g)


# Under the address sanitizer every raster comes from the array library (zero_raster.cpp).
needs_own_memory = pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""),
                                      reason="rasters come from the sanitizer's heap")


@needs_own_memory
def test_kept_blank_scanned_pages_keep_rasters_that_take_no_memory(td):
    found = measure(td, "blank")
    assert found["pages"] == 3 and found["ocr"]
    assert found["kinds"] == [["int64", [2526, 1785]], ["uint8", [2526, 1785]]]
    assert found["marks"] == [0] * 6
    assert found["size"] > 3 * 40e6  # the address space: all of it resident before
    assert found["resident"] < 2**20, found


@needs_own_memory
def test_a_scanned_page_keeps_memory_only_where_its_rasters_hold_marks(td):
    found = measure(td, "rules")
    assert found["pages"] == 1 and found["ocr"]
    assert found["kinds"] == [["int64", [2526, 1785]], ["uint8", [2526, 1785]]]
    grid_marks, text_marks = found["marks"]
    assert grid_marks > 3 * 1400 and text_marks > 0  # the rules and the paragraphs are there
    assert found["marked"] < found["size"] / 4
    assert found["resident"] <= found["marked"] + 2**20, found


@needs_own_memory
def test_a_kept_scanned_page_of_text_costs_little_beyond_its_elements(td):
    # One column of text without rules: no table views the text raster, which text fills
    # down most of the page's rows.
    found = measure(td, "text")
    assert found["pages"] == TEXT_PAGES and found["ocr"]
    assert found["kinds"] == [["int64", [2526, 1785]], ["uint8", [2526, 1785]]]
    assert found["marks"][1] > 10**6  # read at last, the text raster holds the text
    assert found["kept_per_page"] < 2e6, found
