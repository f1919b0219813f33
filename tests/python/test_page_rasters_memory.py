"""Page rasters live in memory of their own, kept for reuse when freed: views the caller keeps
must stay valid and untouched, and every new raster must start zero."""
import gc

import numpy as np
import pymupdf
import pytest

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
