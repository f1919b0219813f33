"""Times the layout of a page image (ImageLayout.layout_parse, then fill_boxs with boxes read
once beforehand, so the OCR is not timed) on an A4 page rendered at zoom 3 (1785 x 2526
pixels), against the mask recipe written directly with cv2 and scikit-image in Python (the one
bench_image_masks.py times), in the same run.

The page holds a numbered heading and paragraphs, a ruled table, a table without rules and a
textured picture with its caption. The library's run does all the library does for such a
page: masks, pictures, strips, ruled and borderless tables, paragraphs, and the text poured
into them; the recipe only makes the masks. Prints both medians and their ratio (library /
recipe).

    PYTHONPATH=build/dev/python python bench/bench_layout.py [repeats]
"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "python"))

from bench_image_masks import recipe_steps  # noqa: E402
from ocr_pages import BlobEngine, Sheet  # noqa: E402
import tessarik.document as td  # noqa: E402

ROWS, COLS = 2526, 1785


def a4_page():
    sheet = Sheet(ROWS, COLS)
    sheet.text(120, 140, "1.2 Scope", 1.2)
    y = sheet.paragraph(120, 1665, 180, 5, seed=1)
    sheet.ruled_table([300, 700, 1100, 1500], [y + 20, y + 70, y + 120, y + 170],
                      [[f"r{i}c{j}" for j in range(3)] for i in range(3)])
    y = sheet.paragraph(120, 1665, y + 210, 4, seed=2)
    for i in range(4):
        for j, x in enumerate([200, 800, 1400]):
            sheet.text(x, y + 60 + 60 * i, f"b{i}{j}")
    y = sheet.paragraph(120, 1665, y + 300, 3, seed=3)
    sheet.picture(400, y + 30, 1300, y + 630)
    sheet.text(600, y + 680, "Figure 1 a picture")
    sheet.paragraph(120, 1665, y + 740, 4, seed=4)
    return sheet


def library_layout(img, page, boxs):
    lay = td.ImageLayout(None, img, page)
    lay.layout_parse()
    lay.fill_boxs(boxs)
    return lay


def recipe_masks(img):
    for _ in recipe_steps(img):
        pass


def median_seconds(run, make_input, repeats):
    times = []
    for _ in range(repeats):
        data = make_input()
        start = time.perf_counter()
        run(*data)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    repeats = int(sys.argv[1]) if len(sys.argv) > 1 else 7
    sheet = a4_page()
    page = td.Page(None, 0, 0, 0, COLS / 3, ROWS / 3)
    page.is_ocr = True
    td.ocr_engine = BlobEngine(sheet)
    boxs = td.utils.get_text_boxs(sheet.img)  # read once: the OCR is not timed
    td.ocr_engine = None

    lay = library_layout(sheet.img.copy(), page, list(boxs))
    kinds = [type(m).__name__ for m in lay.meta_list]
    print(f"page {COLS} x {ROWS}: {len(boxs)} text boxes; elements: {', '.join(kinds)}")

    lib = median_seconds(library_layout, lambda: (sheet.img.copy(), page, list(boxs)), repeats)
    ref = median_seconds(recipe_masks, lambda: (sheet.img.copy(),), repeats)
    print(f"{'':34s} {'median ms':>10s}")
    print(f"{'library layout_parse + fill_boxs':34s} {lib * 1e3:10.2f}")
    print(f"{'recipe masks (cv2, scikit-image)':34s} {ref * 1e3:10.2f}")
    print(f"ratio library / recipe: {lib / ref:.3f}  ({repeats} runs each)")


if __name__ == "__main__":
    main()
