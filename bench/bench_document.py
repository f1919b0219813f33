"""Times the whole road, Document(path).parse() plus json(), per page against PyMuPDF's floor.

The floor is what any analysis of a PDF page has to ask PyMuPDF for: opening the file, then
for every page the raw text dictionary (without decoding images), the vector drawings and the
image list, measured in the same run. The two are timed in turns of whole passes, each turn
starting with the garbage of the other collected, so that each pays for its own objects only.
The target is a ratio of at most 1.7. Then the documents are parsed 20 times in one process and
the resident size is printed before and after (MuPDF's resource cache emptied for each reading):
it should stay flat. Last, in a process of its own (whose allocator holds no memory freed by
earlier passes), the documents are parsed and kept, as a caller that exports later keeps them,
and the resident size they add is printed per page (target: at most 2.5 MB per A4 page).
The same is printed for scanned documents, whose pages have no text layer and are read on the
OCR road (rasters at zoom 3, without an OCR engine), each with whether it stays under the target
of 2 MB per page, which ten blank pages and ten pages of one column of text without rules must
meet (a page's rasters taking memory only where something was written, its text raster kept as
its marked cells until read); the benchmark documents as scans (each page rendered at 144 dpi
and put in as an image) are printed beside them. Each resident size is read after the memory
freed is given back (the C library's free memory too, where it can be asked to), so that it
counts what the pages keep and not what the allocator holds.

The documents are bench_pages.py's (reports with titles, paragraphs, ruled and borderless
tables and pictures; dense two-column text; table-heavy pages), written to temporary files so
that the road opens them by path as its users do.

    PYTHONPATH=build/dev/python python bench/bench_document.py [repeats]
    PYTHONPATH=build/dev/python python bench/bench_document.py --scans   # the scans alone
"""
import contextlib
import ctypes
import gc
import io
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
import pymupdf

import tessarik.document as td
from bench_pages import DOCUMENTS, H, W, floor as page_floor, paragraph, pdf_bytes


# How many times every document is parsed and kept for the resident size per kept page.
KEPT_PASSES = 3


# Pages of each scanned document.
SCANNED_PAGES = 10

# The resident size a kept scanned page may add, in MB, and the scanned documents that must stay
# under it.
SCANNED_TARGET = 2
SCANS_UNDER_TARGET = ("blank-scans", "one-column-scans")


def c_library_trim():
    """The C library's call that gives its free memory back to the system (glibc's
    malloc_trim), or None where there is none."""
    try:
        return ctypes.CDLL(None).malloc_trim
    except (AttributeError, OSError, TypeError):
        return None


MALLOC_TRIM = c_library_trim()


def benchmark_pdfs(directory):
    paths = []
    for seed, (kind, pages) in enumerate(DOCUMENTS):
        path = directory / f"{kind}.pdf"
        path.write_bytes(pdf_bytes(kind, pages, seed))
        paths.append(str(path))
    return paths


def one_column_pdf(pages, seed):
    """Pages of one column of text, without rules or pictures."""
    rng = np.random.default_rng(seed)
    doc = pymupdf.open()
    for n in range(pages):
        page = doc.new_page(width=W, height=H)
        page.insert_text((50, 60), f"{n + 1} One column", fontname="hebo", fontsize=13)
        y = 90
        while y < H - 120:
            y = paragraph(page, rng, 50, y, 8) + 14
    return doc.tobytes()


def scans_of(pdf, directory, name):
    """The first pages of a PDF as a scanned document: each page rendered at 144 dpi and put in
    as an image. Its path."""
    source = pymupdf.open("pdf", pdf)
    scans = pymupdf.open()
    for page in list(source)[:SCANNED_PAGES]:
        png = page.get_pixmap(matrix=pymupdf.Matrix(2, 2)).tobytes("png")
        scan = scans.new_page(width=page.rect.width, height=page.rect.height)
        scan.insert_image(scan.rect, stream=png)
    path = directory / f"{name}-scans.pdf"
    path.write_bytes(scans.tobytes())
    return str(path)


def scanned_pdfs(directory):
    """The blank document, a scanned one of one column of text, and the scans of the benchmark
    documents' first pages, as paths."""
    blank = pymupdf.open()
    for _ in range(SCANNED_PAGES):
        blank.new_page(width=W, height=H)
    path = directory / "blank-scans.pdf"
    path.write_bytes(blank.tobytes())
    paths = [str(path), scans_of(one_column_pdf(SCANNED_PAGES, len(DOCUMENTS)), directory,
                                 "one-column")]
    for seed, (kind, pages) in enumerate(DOCUMENTS):
        paths.append(scans_of(pdf_bytes(kind, pages, seed), directory, kind))
    return paths


def floor(path):
    """PyMuPDF's own extraction of every page: raw text (no image decoding), drawings, images."""
    with pymupdf.open(path) as doc:
        for i in range(len(doc)):
            page_floor(doc, i)


def whole_road(path):
    with contextlib.redirect_stdout(io.StringIO()):  # the per-page progress lines
        doc = td.Document(path)
        doc.parse()
        doc.json()
    doc.close()


def seconds(fn, paths):
    """One pass over the documents. The collector runs first, untimed: a pass must not pay for
    the garbage of the pass before it (a parsed document is freed by the collector)."""
    gc.collect()
    start = time.perf_counter()
    for path in paths:
        fn(path)
    return time.perf_counter() - start


def resident_mib():
    """Resident size after a collection, with MuPDF's resource cache emptied (that cache grows
    by design up to its own limit and would hide what the library itself keeps) and the C
    library's free memory given back (else the memory of the pages dropped would count)."""
    gc.collect()
    pymupdf.TOOLS.store_shrink(100)
    if MALLOC_TRIM is not None:
        MALLOC_TRIM(0)
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") / 2**20


def kept_resident(paths, passes):
    """Resident size before and after parsing every document `passes` times and keeping all of
    them, and the number of pages kept, after one pass that is dropped (fonts and objects made
    once per process)."""
    for path in paths:
        whole_road(path)
    before = resident_mib()
    kept = []
    for _ in range(passes):
        for path in paths:
            with contextlib.redirect_stdout(io.StringIO()):
                doc = td.Document(path)
                doc.parse()
            kept.append(doc)
    after = resident_mib()
    pages = sum(len(doc.pages) for doc in kept)
    for doc in kept:
        doc.close()
    return before, after, pages


def print_kept_resident(name, target, paths):
    before, after, kept = kept_resident(paths, KEPT_PASSES)
    per_page = (after - before) * 2**20 / kept / 1e6
    if target == "scanned":
        under = "under" if per_page < SCANNED_TARGET else "OVER"
        must = " (must be under)" if name in SCANS_UNDER_TARGET else ""
        target = f", {under} the target of {SCANNED_TARGET} MB{must}"
    print(f"kept {name:17}{before:8.1f} MiB before, {after:8.1f} MiB after parsing "
          f"{kept} pages and keeping them: {per_page:.2f} MB per page{target}")


def print_kept_scans(paths):
    """Each scanned document in a process of its own, so that none is charged for memory the
    allocator holds from another."""
    for path in paths:
        sys.stdout.flush()
        subprocess.run([sys.executable, __file__, "--kept", pathlib.Path(path).stem, "scanned",
                        path], check=True)


def main():
    if sys.argv[1:2] == ["--kept"]:
        print_kept_resident(sys.argv[2], sys.argv[3], sys.argv[4:])
        return
    if sys.argv[1:2] == ["--scans"]:
        with tempfile.TemporaryDirectory() as tmp:
            print_kept_scans(scanned_pdfs(pathlib.Path(tmp)))
        return
    repeats = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    with tempfile.TemporaryDirectory() as tmp:
        paths = benchmark_pdfs(pathlib.Path(tmp))
        pages = sum(pages for _, pages in DOCUMENTS)
        # In turns, so that both see the same load of the machine; medians of whole passes.
        floors, roads = [], []
        for _ in range(repeats):
            floors.append(seconds(floor, paths))
            roads.append(seconds(whole_road, paths))
        base = statistics.median(floors) / pages
        road = statistics.median(roads) / pages
        print(f"PyMuPDF floor     {base * 1e3:8.3f} ms per page  ({pages} pages, {repeats} runs)")
        print(f"Document.parse    {road * 1e3:8.3f} ms per page  (with json())")
        print(f"ratio             {road / base:8.2f}  (target <= 1.7)")

        # Warm up: fonts and objects made once per process, and the allocator's pools,
        # which settle after a few passes.
        for _ in range(5):
            for path in paths:
                whole_road(path)
        before = resident_mib()
        for _ in range(20):
            for path in paths:
                whole_road(path)
        after = resident_mib()
        print(f"resident size     {before:8.1f} MiB before, {after:8.1f} MiB after 20 passes")

        sys.stdout.flush()
        subprocess.run([sys.executable, __file__, "--kept", "documents", " (target <= 2.5)",
                        *paths], check=True)
        print_kept_scans(scanned_pdfs(pathlib.Path(tmp)))


if __name__ == "__main__":
    main()
