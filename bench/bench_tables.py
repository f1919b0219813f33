"""Times the cell search, the separator drawing and the text-to-cell layout on an A4-sized
ruling raster.

A 30-row, 10-column ruled table fills most of an 842 x 595 page raster (one element per
point); every cell holds two text columns and two text lines, so the separator pass draws
both vertical and horizontal stripes; the layout places one text box per text block. Each
run works on fresh copies of the rasters.

    PYTHONPATH=build/dev/python python bench/bench_tables.py [repeats]
"""
import statistics
import sys
import time

import numpy as np

import tessarik.document as td

ROWS, COLS = 30, 10
TOP, LEFT, HEIGHT, WIDTH = 40, 30, 760, 535


def page_rasters():
    grid = np.zeros((842, 595), dtype=np.int64)
    text = np.zeros((HEIGHT, WIDTH), dtype=np.uint8)
    window = grid[TOP:TOP + HEIGHT, LEFT:LEFT + WIDTH]
    row_edges = np.linspace(0, HEIGHT - 1, ROWS + 1).astype(int)
    col_edges = np.linspace(0, WIDTH - 1, COLS + 1).astype(int)
    for y in row_edges:
        window[y] = 1
    for x in col_edges:
        window[:, x] = 1
    for y0, y1 in zip(row_edges[:-1], row_edges[1:]):
        for x0, x1 in zip(col_edges[:-1], col_edges[1:]):
            h, w = y1 - y0, x1 - x0
            for ty in (y0 + 6, y0 + h // 2 + 2):
                text[ty:ty + 6, x0 + 4:x0 + w // 2 - 3] = 1
                text[ty:ty + 6, x0 + w // 2 + 3:x1 - 4] = 1
    return grid, text


def text_boxes(text):
    """One box with one character per text block of the mask, in page coordinates."""
    boxes = []
    rows = np.flatnonzero(np.diff(np.concatenate(([0], text.any(axis=1).astype(int)))) == 1)
    for y in rows:
        cols = np.flatnonzero(np.diff(np.concatenate(([0], text[y].astype(int), [0]))))
        for x0, x1 in zip(cols[::2], cols[1::2]):
            rect = (LEFT + int(x0), TOP + int(y), LEFT + int(x1), TOP + int(y) + 6)
            boxes.append(td.Box([td.Char("t", *rect)], *rect))
    return boxes


def timed(fn, repeats):
    times = []
    for _ in range(repeats):
        grid, text = page_rasters()
        table = td.Table(None, [], LEFT, TOP, LEFT + WIDTH, TOP + HEIGHT)
        table.grid = grid[TOP:TOP + HEIGHT, LEFT:LEFT + WIDTH]
        table.binary = text
        table.boxs = text_boxes(text)
        table.add_edges()
        start = time.perf_counter()
        fn(table)
        times.append(time.perf_counter() - start)
    return times


def main():
    repeats = int(sys.argv[1]) if len(sys.argv) > 1 else 20
    cases = {
        "find_cells_from_grid": lambda t: t.find_cells_from_grid(t.grid),
        "deal_sub_binary": lambda t: t.deal_sub_binary(),
        "layout": lambda t: t.layout(),
    }
    for name, fn in cases.items():
        times = timed(fn, repeats)
        print(f"{name:22s} median {statistics.median(times) * 1e3:8.3f} ms"
              f"  min {min(times) * 1e3:8.3f} ms  ({repeats} runs)")
    grid, text = page_rasters()
    table = td.Table(None, [], LEFT, TOP, LEFT + WIDTH, TOP + HEIGHT)
    table.grid = grid[TOP:TOP + HEIGHT, LEFT:LEFT + WIDTH]
    table.add_edges()
    cells = table.find_cells_from_grid(table.grid)
    print(f"grid: {len(cells)} rows x {len(cells[0]) if cells else 0} columns")


if __name__ == "__main__":
    main()
