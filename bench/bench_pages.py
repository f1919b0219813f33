"""Times the analysis of PDF pages against what PyMuPDF itself needs to hand the page over.

Builds a set of multi-page PDFs in memory (reports with titles, paragraphs, ruled and
borderless tables and pictures; dense two-column text; table-heavy pages), then for every
page measures, in the same run and interleaved:

- the page analysis: `Page(doc, i, *irect)` and `parse()`;
- the PyMuPDF floor: the raw text dictionary without image blocks, the drawings and the image
  list of the same page, the calls the analysis cannot do without.

It prints the median time per page of both and their ratio, per kind of page and over all,
with two diagnostics of the time above the floor (the PyMuPDF work the analysis adds, and the
analysis with the cyclic garbage collector paused), then parses every page again several
times, dropping the results, and prints the process's resident size before and after (it
should stay flat).

    PYTHONPATH=build/dev/python python bench/bench_pages.py [rounds]

To time another road over the same pages, add a function taking (doc, index) to ROADS.
"""
import gc
import os
import statistics
import sys
import time

import cv2
import numpy as np
import pymupdf

import tessarik.document as td

W, H = 595, 842
WORDS = ("layout analysis of the page finds columns tables titles and paragraphs in the "
         "raw text of every block").split()
HANZI = "页面分析表格标题段落文字图片内容结构数据检测识别"


def sentence(rng, n):
    return " ".join(rng.choice(WORDS, n))


def picture(rng, w=240, h=160):
    img = rng.integers(0, 255, (h // 8, w // 8, 3), np.uint8)
    img = cv2.resize(img, (w, h), interpolation=cv2.INTER_CUBIC)
    return cv2.imencode(".png", img)[1].tobytes()


def ruled_table(page, rng, x0, y0, rows, cols, cw=90, rh=20):
    for r in range(rows + 1):
        page.draw_line((x0, y0 + r * rh), (x0 + cols * cw, y0 + r * rh), width=0.5)
    for c in range(cols + 1):
        page.draw_line((x0 + c * cw, y0), (x0 + c * cw, y0 + rows * rh), width=0.5)
    for r in range(rows):
        for c in range(cols):
            page.insert_text((x0 + c * cw + 4, y0 + r * rh + 14), f"{rng.integers(1, 999)}.{c}",
                             fontsize=9)
    return y0 + rows * rh


def borderless_table(page, rng, x0, y0, rows, cols, cw=110, rh=16):
    for r in range(rows):
        for c in range(cols):
            page.insert_text((x0 + c * cw, y0 + r * rh), sentence(rng, 1) + f" {r}{c}", fontsize=9)
    return y0 + rows * rh


def paragraph(page, rng, x0, y0, lines, width=90, size=10):
    for i in range(lines):
        page.insert_text((x0, y0 + i * (size + 3)), sentence(rng, 9)[:width], fontsize=size)
    return y0 + lines * (size + 3)


def report_page(page, rng, n):
    page.insert_text((50, 60), f"{n} Section heading", fontname="hebo", fontsize=14)
    page.insert_text((50, 85), f"{n}.1 Sub-section", fontname="hebo", fontsize=12)
    y = paragraph(page, rng, 50, 110, 6)
    page.insert_text((50, y + 12), HANZI * 2 + "。", fontname="china-s", fontsize=10)
    y = ruled_table(page, rng, 50, y + 30, 6, 4)
    y = borderless_table(page, rng, 60, y + 30, 5, 4)
    page.insert_image((60, y + 20, 300, y + 180), stream=picture(rng), keep_proportion=False)
    paragraph(page, rng, 50, y + 200, 5)


def text_page(page, rng, n):
    page.insert_text((50, 50), f"{n} Two columns", fontname="hebo", fontsize=13)
    for x in (50, 310):
        paragraph(page, rng, x, 80, 50, width=45, size=9)


def table_page(page, rng, n):
    y = ruled_table(page, rng, 40, 50, 14, 5, cw=100)
    y = borderless_table(page, rng, 50, y + 40, 12, 4)
    paragraph(page, rng, 50, y + 30, 8)


KINDS = {"report": report_page, "text": text_page, "tables": table_page}
# The benchmark documents, shared with bench_document.py: (kind, pages), seeded by position.
DOCUMENTS = [("report", 24), ("text", 14), ("tables", 14)]


def pdf_bytes(kind, pages, seed):
    rng = np.random.default_rng(seed)
    doc = pymupdf.open()
    for n in range(pages):
        KINDS[kind](doc.new_page(width=W, height=H), rng, n + 1)
    return doc.tobytes()


def build(kind, pages, seed):
    return pymupdf.open("pdf", pdf_bytes(kind, pages, seed))


def benchmark_documents():
    """The benchmark documents, opened from their bytes, by kind."""
    return {kind: build(kind, pages, seed) for seed, (kind, pages) in enumerate(DOCUMENTS)}


def analyse(doc, i):
    r = doc[i].rect.irect
    page = td.Page(doc, i, r.x0, r.y0, r.x1, r.y1)
    page.parse()
    return page


def floor(doc, i):
    page = doc[i]
    page.get_textpage(flags=pymupdf.TEXT_MEDIABOX_CLIP).extractRAWDICT()
    page.get_cdrawings()
    page.get_images()


def beyond_floor(doc, i):
    """PyMuPDF work the analysis asks for besides the floor: on a page with images, the text
    page of the images (which locates every image) and the raw text of each picture's
    rectangle, which a picture without text blocks reads."""
    page = doc[i]
    if not page.get_images():
        return
    images = page.get_textpage(flags=pymupdf.TEXT_PRESERVE_IMAGES)  # alive while walked
    for block in images.this:
        if block.m_internal.type == pymupdf.mupdf.FZ_STEXT_BLOCK_IMAGE:
            b = block.m_internal.bbox
            page.get_textpage(clip=(b.x0, b.y0, b.x1, b.y1), flags=pymupdf.TEXTFLAGS_RAWDICT)


def analyse_without_gc(doc, i):
    """The analysis with the interpreter's cyclic garbage collector paused: its share is the
    cost of the per-character objects the page keeps."""
    gc.disable()
    try:
        analyse(doc, i)
    finally:
        gc.enable()


ROADS = {"page analysis": analyse}
# Not roads: they show where the analysis spends the time above the floor.
DIAGNOSTICS = {"beyond floor": beyond_floor, "analysis no gc": analyse_without_gc}


def resident_mb():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") / 2**20


def timed(fn, doc, i):
    start = time.perf_counter()
    fn(doc, i)
    return time.perf_counter() - start


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    docs = benchmark_documents()
    total = sum(len(d) for d in docs.values())
    print(f"{total} pages: " + ", ".join(f"{len(d)} {k}" for k, d in docs.items()))

    timings = {"floor": floor, **ROADS, **DIAGNOSTICS}
    samples = {name: {kind: [] for kind in docs} for name in timings}
    for _ in range(rounds):
        for kind, doc in docs.items():
            for i in range(len(doc)):
                for name, fn in timings.items():
                    samples[name][kind].append(timed(fn, doc, i))
    gc.collect()

    def median_ms(values):
        return statistics.median(values) * 1e3

    print(f"median ms per page over {rounds} rounds")
    header = f"{'':16s}" + "".join(f"{k:>10s}" for k in docs) + f"{'all':>10s}"
    print(header)
    for name in samples:
        per_kind = [median_ms(samples[name][k]) for k in docs]
        overall = median_ms([t for k in docs for t in samples[name][k]])
        print(f"{name:16s}" + "".join(f"{v:10.2f}" for v in per_kind) + f"{overall:10.2f}")
    floor_all = [t for k in docs for t in samples["floor"][k]]
    for name in ROADS:
        road_all = [t for k in docs for t in samples[name][k]]
        per_kind = [median_ms(samples[name][k]) / median_ms(samples["floor"][k]) for k in docs]
        ratio = statistics.median(road_all) / statistics.median(floor_all)
        print(f"ratio {name}: " + ", ".join(f"{k} {r:.2f}" for k, r in zip(docs, per_kind))
              + f", all {ratio:.2f}")

    before = resident_mb()
    for _ in range(rounds):
        for doc in docs.values():
            for i in range(len(doc)):
                analyse(doc, i)
        gc.collect()
    after = resident_mb()
    print(f"resident size: {before:.1f} MB before, {after:.1f} MB after parsing every page "
          f"{rounds} more times")


if __name__ == "__main__":
    main()
