"""Page rasters live in memory of their own: views the caller keeps must stay valid and
untouched, every new raster must start zero, and a scanned page's rasters take memory only
where something was written."""
import gc
import json
import os
import subprocess
import sys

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


# Scanned pages (no text layer) are read on the OCR road, whose rasters are the image layout's
# at zoom 3: an int64 ruling raster of 2526 x 1785 cells for an A4 page (34 MiB) and an 8-bit
# text raster (4.3 MiB). Each child interpreter parses and keeps such pages, then reports the
# resident size of the memory mappings that hold their rasters, from the system's account of
# its mappings (/proc/self/smaps, whose Rss leaves out memory only read: that maps the
# system's shared page of zeros). A fresh process keeps other tests' rasters out of the count.
SCANNED_PAGES = r"""
import contextlib, io, json, os, sys
import cv2, numpy as np, pymupdf
import tessarik.document as td
from ocr_pages import Sheet

td.ocr_engine = None

def mappings():
    spans, span = [], None
    with open("/proc/self/smaps") as f:
        for line in f:
            head = line.split()[0]
            if "-" in head and ":" not in head:
                lo, hi = (int(v, 16) for v in head.split("-"))
                span = [lo, hi, 0]
                spans.append(span)
            elif head == "Rss:":
                span[2] = int(line.split()[1]) * 1024
    return spans

def resident(arrays):
    # The mappings that hold any of the arrays' bytes, each counted once.
    held = {}
    for a in arrays:
        lo = a.__array_interface__["data"][0]
        hi = lo + a.nbytes
        for span in mappings():
            if span[0] < hi and lo < span[1]:
                held[span[0]] = span[2]
    return sum(held.values())

def marked_bytes(arrays):
    # The bytes of the memory pages that hold a cell other than zero.
    page = os.sysconf("SC_PAGE_SIZE")
    pages = set()
    for a in arrays:
        base = a.__array_interface__["data"][0]
        flat = np.flatnonzero(a)
        pages.update(((base + flat * a.itemsize) // page).tolist())
    return len(pages) * page

def scanned_pdf(images):
    doc = pymupdf.open()
    for img in images:
        page = doc.new_page(width=595, height=842)
        if img is not None:
            page.insert_image(page.rect, stream=cv2.imencode(".png", img)[1].tobytes())
    return doc.tobytes()

kind = sys.argv[1]
if kind == "blank":
    data = scanned_pdf([None] * 3)
else:
    # Rules across the page and paragraphs: one column strip, so the page keeps the rasters.
    sheet = Sheet(2526, 1785)
    sheet.paragraph(150, 1600, 150, 5, seed=1)
    for y in (500, 800, 1400):
        sheet.rule(150, y, 1600, y, thickness=4)
    sheet.paragraph(150, 1600, 1500, 8, seed=2)
    data = scanned_pdf([sheet.img])
doc = td.Document(data)
with contextlib.redirect_stdout(io.StringIO()):
    doc.parse()
rasters = [a for p in doc.pages for a in (p.grid, p.binary)]
print(json.dumps({
    "pages": len(doc.pages),
    "ocr": all(p.is_ocr for p in doc.pages),
    "kinds": sorted({(str(a.dtype), a.shape) for a in rasters}),
    "marks": [int(np.count_nonzero(a)) for a in rasters],
    "resident": resident(rasters),
    "marked": marked_bytes(rasters),
    "size": sum(a.nbytes for a in rasters),
}))
"""


def scanned_pages_memory(td, kind):
    env = dict(os.environ)
    package_root = os.path.dirname(os.path.dirname(os.path.abspath(td.__file__)))
    here = os.path.dirname(os.path.abspath(__file__))
    env["PYTHONPATH"] = os.pathsep.join(filter(None, [package_root, here, env.get("PYTHONPATH")]))
    done = subprocess.run([sys.executable, "-c", SCANNED_PAGES, kind], capture_output=True,
                          text=True, env=env, timeout=300)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout.splitlines()[-1])


# Under the address sanitizer every raster comes from the array library (zero_raster.cpp).
needs_own_memory = pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""),
                                      reason="rasters come from the sanitizer's heap")


@needs_own_memory
def test_kept_blank_scanned_pages_keep_rasters_that_take_no_memory(td):
    found = scanned_pages_memory(td, "blank")
    assert found["pages"] == 3 and found["ocr"]
    assert found["kinds"] == [["int64", [2526, 1785]], ["uint8", [2526, 1785]]]
    assert found["marks"] == [0] * 6
    assert found["size"] > 3 * 40e6  # the address space: all of it resident before
    assert found["resident"] < 2**20, found


@needs_own_memory
def test_a_scanned_page_keeps_memory_only_where_its_rasters_hold_marks(td):
    found = scanned_pages_memory(td, "rules")
    assert found["pages"] == 1 and found["ocr"]
    assert found["kinds"] == [["int64", [2526, 1785]], ["uint8", [2526, 1785]]]
    grid_marks, text_marks = found["marks"]
    assert grid_marks > 3 * 1400 and text_marks > 0  # the rules and the paragraphs are there
    assert found["marked"] < found["size"] / 4
    assert found["resident"] <= found["marked"] + 2**20, found
