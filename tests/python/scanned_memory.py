"""The memory a scanned page keeps, measured in an interpreter of its own.

Scanned pages (no text layer) are read on the OCR road, whose rasters are the image layout's
at zoom 3: an int64 ruling raster of 2526 x 1785 cells for an A4 page (34 MiB) and an 8-bit
text raster (4.3 MiB). `measure(td, kind)` runs this module in a child interpreter (a fresh
process keeps other tests' rasters out of the count), which parses and keeps pages of that
kind and prints what they take as one JSON line:

- "blank": three blank pages; "rules": one page of rules across it and paragraphs (one column
  strip, so the page keeps the rasters). Their rasters, and the resident size of the memory
  mappings that hold them, from the system's account of its mappings (/proc/self/smaps, whose
  Rss leaves out memory only read: that maps the system's shared page of zeros).
- "text": pages of one column of text without rules. How much the process's resident size
  grows per page parsed and kept, with the memory the allocator freed given back first; then
  what the page's text raster holds.
"""
import contextlib
import ctypes
import gc
import io
import json
import os
import subprocess
import sys

import cv2
import numpy as np
import pymupdf

from ocr_pages import Sheet

TEXT_PAGES = 3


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
    """The resident size of the mappings that hold any of the arrays' bytes, each counted once."""
    held = {}
    for a in arrays:
        lo = a.__array_interface__["data"][0]
        hi = lo + a.nbytes
        for span in mappings():
            if span[0] < hi and lo < span[1]:
                held[span[0]] = span[2]
    return sum(held.values())


def marked_bytes(arrays):
    """The bytes of the memory pages that hold a cell other than zero."""
    page = os.sysconf("SC_PAGE_SIZE")
    pages = set()
    for a in arrays:
        base = a.__array_interface__["data"][0]
        flat = np.flatnonzero(a)
        pages.update(((base + flat * a.itemsize) // page).tolist())
    return len(pages) * page


def process_resident():
    """The process's resident size once freed memory is given back: collected, MuPDF's cache
    emptied, and the C library's free memory returned to the system where it can be asked to."""
    gc.collect()
    pymupdf.TOOLS.store_shrink(100)
    trim = getattr(ctypes.CDLL(None), "malloc_trim", None)
    if trim is not None:
        trim(0)
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def scanned_pdf(images):
    doc = pymupdf.open()
    for img in images:
        page = doc.new_page(width=595, height=842)
        if img is not None:
            page.insert_image(page.rect, stream=cv2.imencode(".png", img)[1].tobytes())
    return doc.tobytes()


def parsed(td, data):
    doc = td.Document(data)
    with contextlib.redirect_stdout(io.StringIO()):
        doc.parse()
    return doc


def rasters(doc):
    return [a for p in doc.pages for a in (p.grid, p.binary)]


def described(doc):
    found = rasters(doc)
    return {
        "pages": len(doc.pages),
        "ocr": all(p.is_ocr for p in doc.pages),
        "kinds": sorted({(str(a.dtype), a.shape) for a in found}),
        "marks": [int(np.count_nonzero(a)) for a in found],
    }


def rasters_kept(td, kind):
    if kind == "blank":
        doc = parsed(td, scanned_pdf([None] * 3))
    else:
        sheet = Sheet(2526, 1785)
        sheet.paragraph(150, 1600, 150, 5, seed=1)
        for y in (500, 800, 1400):
            sheet.rule(150, y, 1600, y, thickness=4)
        sheet.paragraph(150, 1600, 1500, 8, seed=2)
        doc = parsed(td, scanned_pdf([sheet.img]))
    found = rasters(doc)
    return {**described(doc), "resident": resident(found), "marked": marked_bytes(found),
            "size": sum(a.nbytes for a in found)}


def text_kept(td):
    sheet = Sheet(2526, 1785)
    sheet.paragraph(150, 1600, 150, 45, seed=1)
    data = scanned_pdf([sheet.img] * TEXT_PAGES)
    parsed(td, data)  # what a process makes once: fonts, the library's objects
    before = process_resident()
    doc = parsed(td, data)
    kept = (process_resident() - before) / TEXT_PAGES
    return {**described(doc), "kept_per_page": kept}


def main():
    import tessarik.document as td

    td.ocr_engine = None
    kind = sys.argv[1]
    found = text_kept(td) if kind == "text" else rasters_kept(td, kind)
    print(json.dumps(found))


def measure(td, kind):
    """What pages of `kind` keep, measured by this module in a child interpreter that imports
    the same build of the library as `td`."""
    env = dict(os.environ)
    package_root = os.path.dirname(os.path.dirname(os.path.abspath(td.__file__)))
    here = os.path.dirname(os.path.abspath(__file__))
    env["PYTHONPATH"] = os.pathsep.join(filter(None, [package_root, here, env.get("PYTHONPATH")]))
    done = subprocess.run([sys.executable, os.path.abspath(__file__), kind], capture_output=True,
                          text=True, env=env, timeout=300)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout.splitlines()[-1])


if __name__ == "__main__":
    main()
