"""The masks of the image analysis written step by step with cv2 and scikit-image, as the
reference the library's results must equal pixel for pixel."""
import cv2
import numpy as np
from skimage import morphology


def footprint(rows, cols):
    return morphology.footprint_rectangle((rows, cols))


def dilation(mask, rows, cols):
    return morphology.dilation(mask, footprint(rows, cols))


def erosion(mask, rows, cols):
    return morphology.erosion(mask, footprint(rows, cols))


def element(width, height):
    return cv2.getStructuringElement(cv2.MORPH_RECT, (width, height))


def ink_mask(img):
    gray = cv2.cvtColor(img, cv2.COLOR_BGR2GRAY)
    gray[:10, :] = 255
    gray[-10:, :] = 255
    gray[:, :10] = 255
    gray[:, -10:] = 255
    return cv2.adaptiveThreshold(255 - gray, 1, cv2.ADAPTIVE_THRESH_GAUSSIAN_C,
                                 cv2.THRESH_BINARY, 15, -10)


def _rules(binary, length, thickness, horizontal):
    # Too short for a rule: no rule; too thin a footprint: no thickening.
    if length == 0:
        return np.zeros_like(binary)
    el = element(length, 1) if horizontal else element(1, length)
    opened = cv2.dilate(cv2.erode(binary, el), el)
    if thickness == 0:
        return opened
    return dilation(opened, thickness, 1) if horizontal else dilation(opened, 1, thickness)


def row_rules(binary):
    w = binary.shape[1]
    return _rules(binary, w // 20, w // 300, True)


def column_rules(binary):
    h = binary.shape[0]
    return _rules(binary, h // 20, h // 300, False)


def joining_rules(binary, grid_row):
    """Column runs of at least W // 100 pixels (3 at least), bridged across shorter gaps, cut
    at the row rules and widened by 2 + W // 300 columns, that begin and end next to a row
    rule (a row either way, that reach sideways); their ink thickened as column rules."""
    h, w = binary.shape
    out = np.zeros_like(binary)
    if binary.size == 0 or not grid_row.any():
        return out
    length, reach = max(w // 100, 3), 2 + w // 300
    el = element(1, length)
    pieces = dilation(cv2.erode(binary, el), length, 1)
    cut = cv2.subtract(cv2.erode(cv2.dilate(pieces, el), el), grid_row)
    between = dilation(cut, 1, reach)
    near = dilation(grid_row, 3, 2 * reach + 1)
    for x in np.nonzero(between.any(axis=0))[0]:
        edges = np.diff(np.concatenate(([0], between[:, x] > 0, [0])).astype(np.int8))
        for s, e in zip(np.nonzero(edges == 1)[0], np.nonzero(edges == -1)[0]):
            if e - s >= length and s > 0 and e < h and near[s - 1, x] and near[e, x]:
                out[s:e, x] = 1
    out &= cut
    return dilation(out, 1, h // 300) if h // 300 > 1 else out


def table_masks(binary, grid_row, grid_col):
    """(grid as int64, block_binary)."""
    grid = cv2.bitwise_or(cv2.bitwise_or(grid_row, grid_col), joining_rules(binary, grid_row))
    blocks = cv2.GaussianBlur(cv2.subtract(binary, grid), (5, 5), 0)
    blocks = dilation(blocks, 1, 25)
    blocks = erosion(blocks, 5, 1)
    blocks = dilation(blocks, 10, 1)
    return grid.astype(np.int64), blocks


def column_smear(mask):
    return dilation(dilation(mask, 30, 1), 1, 10)


def column_bounds(mask, get_middles):
    """The (left, right) column bounds of the strips."""
    h, w = mask.shape
    profile = column_smear(mask).sum(axis=0)
    cuts = [0] + list(get_middles(profile, 10, h / 16)) + [w]
    for i in range(len(cuts) - 1, 0, -1):
        if cuts[i] - cuts[i - 1] < w / 5:
            cuts.pop(i - 1 if i >= 2 else 1)
    return list(zip(cuts[:-1], cuts[1:]))


def picture_smear(gray):
    smear = dilation(gray, 1, 50)
    return dilation(erosion(smear, 10, 1), 10, 1)


def picture_masks(gray):
    """(long-run mask, smear mask)."""
    el = element(50, 1)
    runs = cv2.dilate(cv2.erode(gray, el), el)
    runs = dilation(runs, 35, 1)
    runs = dilation(erosion(runs, 1, 10), 1, 10)
    return runs, picture_smear(gray)


def ruling_lines(gray):
    """Straight strokes at least 50 pixels long and thinner than 10: what an opening along an
    axis keeps, less what an opening across it keeps of that."""
    lines = np.zeros_like(gray)
    for along, across in (((1, 50), (10, 1)), ((50, 1), (1, 10))):
        runs = morphology.opening(gray, footprint(*along))
        lines |= runs - morphology.opening(runs, footprint(*across))
    return lines


def find_graph(gray, left_out=None):
    """The picture regions, the ruling lines `left_out` (all of them unless given: the
    library leaves out only those of tables, frames and horizontal rules) taken out of the
    ink the picture test smears."""
    h, w = gray.shape
    runs, smear = picture_masks(gray)
    tested = picture_smear(gray - (ruling_lines(gray) if left_out is None else left_out))
    contours, _ = cv2.findContours(smear + runs, cv2.RETR_EXTERNAL, cv2.CHAIN_APPROX_NONE)
    regions = []
    for contour in contours[::-1]:
        x, y, cw, ch = cv2.boundingRect(contour)
        if ch > h / 15 and cw > w / 10:
            inner, _ = cv2.findContours(tested[y:y + ch, x:x + cw], cv2.RETR_EXTERNAL,
                                        cv2.CHAIN_APPROX_NONE)
            if any(cv2.boundingRect(c)[3] > h / 15 for c in inner):
                regions.append([x, y, x + cw, y + ch])
        elif w / 10 < cw < w / 1.5:
            for region in regions:
                if 0 < y - region[3] < ch and region[0] <= x and x + cw <= region[2]:
                    region[3] = y + ch
                    break
    return regions


def layout_no_line(block_binary, grid, utils):
    """The borderless layout of a strip step by step: ([("table", top, bottom) or
    ("paragraph", (x, y, r, b), [line rectangles])], working mask); draws into `grid`."""
    H, W = grid.shape
    work = dilation(erosion(block_binary, 5, 1), 1, 15)
    page_sections = utils.get_sections(work.sum(axis=0), 10)
    if len(page_sections[0]) == 0:
        return [], work
    left, right = int(page_sections[0][0]), int(page_sections[-1][-1])
    row_middles = list(utils.find_y_bottoms(work, 5)) + [H]
    # The units reach from the first text row to the row after the last, not to the edges.
    text_rows = utils.get_sections(work.sum(axis=1), 5)
    text_top, text_end = (int(text_rows[0][0]), int(text_rows[-1][-1]) + 1) if len(text_rows[0]) else (0, H)

    def within(y):
        return min(max(y, text_top), max(text_top, text_end))

    s = {"top": 0, "bottom": 0, "pre": [], "row_nums": 0, "lines": [], "out": []}

    def close(b):
        lines = s["lines"]
        s["out"].append(("paragraph", (left, lines[0][1], right, b), list(lines)))
        s["lines"] = []

    def new_text_line(x, y, r, b):
        gap = max(20, (right - left) / 20)
        if x - left > gap and s["lines"]:
            close(s["lines"][-1][3])
        s["lines"].append((x, within(y), r, within(b)))
        if right - r > gap or abs(b - y) > row_middles[-1] / 15:
            close(within(b))

    def new_table(top, bottom, rl, rr):
        if bottom - top < max(H / 50, W / 20) or s["row_nums"] <= 1:
            new_text_line(rl, top, rr, bottom)
            return
        top, bottom = within(top), within(bottom)
        for m in s["pre"]:
            grid[top:bottom + 1, m] = 1
        window = grid[top:bottom + 1, 0:W]
        window[:3, :] = 1
        window[-3:, :] = 1
        window[:, :3] = 1
        window[:, -3:] = 1
        s["out"].append(("table", top, bottom))

    rl = rr = 0
    for k in row_middles:
        s["row_nums"] += 1
        row_sections = utils.get_sections(work[s["bottom"]:k].sum(axis=0), 3)
        if len(row_sections[0]) == 0:
            s["row_nums"] -= 1
            continue
        col_middles = [(int(a[-1]) + int(b[0])) // 2 for a, b in zip(row_sections, row_sections[1:])]
        rl, rr = int(row_sections[0][0]), int(row_sections[-1][-1])
        com_middles = utils.find_x_middles(work[s["top"]:k], 3)
        pre, col, com = len(s["pre"]), len(col_middles), len(com_middles)
        merge_pre = 0 < pre <= col and col == com
        merge_col = 0 < col <= pre and pre == com
        if col_middles and (merge_pre or merge_col):
            if s["row_nums"] == 1:
                grid[s["bottom"], left:right] = 1
            s["bottom"] = k
            s["pre"] = com_middles
            if k < H:
                grid[k, left:right] = 1
            continue
        if s["pre"]:
            s["row_nums"] -= 1
            new_table(s["top"], s["bottom"], rl, rr)
            s["row_nums"] = 0
        s["top"] = s["bottom"]
        if not col_middles:
            new_text_line(rl, s["bottom"], rr, k)
            s["top"] = k
            s["row_nums"] = 0
        s["pre"] = col_middles
        s["bottom"] = k
    if s["top"] < s["bottom"]:
        new_table(s["top"], s["bottom"], left, right)
    if s["lines"]:
        close(within(H))
    return s["out"], work
