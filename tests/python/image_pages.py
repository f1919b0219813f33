"""Page images drawn with OpenCV for the image-layout tests: Hershey text, rules 2 pixels
thick, textured pictures, everything kept 30 pixels away from the edges."""
import cv2
import numpy as np

MARGIN = 30
BLACK = (0, 0, 0)
WORDS = ["layout", "table", "page", "column", "image", "text", "rule", "cell", "line"]


def blank(rows, cols):
    return np.full((rows, cols, 3), 255, dtype=np.uint8)


def text_block(img, x0, y0, x1, y1, line_height=40, scale=0.9, seed=0):
    """Lines of words filling columns x0 .. x1 and rows y0 .. y1; returns the baselines."""
    rng = np.random.default_rng(seed)
    baselines = []
    for baseline in range(y0 + line_height - 10, y1, line_height):
        x = x0
        while True:
            word = WORDS[rng.integers(len(WORDS))]
            (w, _), _ = cv2.getTextSize(word, cv2.FONT_HERSHEY_SIMPLEX, scale, 2)
            if x + w > x1:
                break
            cv2.putText(img, word, (x, baseline), cv2.FONT_HERSHEY_SIMPLEX, scale, BLACK, 2)
            x += w + 18
        baselines.append(baseline)
    return baselines


def rule(img, x0, y0, x1, y1, thickness=2):
    cv2.line(img, (x0, y0), (x1, y1), BLACK, thickness)


def ruled_grid(img, xs, ys, thickness=2):
    """Vertical rules at xs from ys[0] to ys[-1] and horizontal rules at ys from xs[0] to xs[-1]."""
    for x in xs:
        rule(img, x, ys[0], x, ys[-1], thickness)
    for y in ys:
        rule(img, xs[0], y, xs[-1], y, thickness)


def picture(img, x0, y0, x1, y1, seed=1):
    """A textured picture filling columns x0 .. x1-1 and rows y0 .. y1-1: random dark discs on
    a noisy mid-grey ground."""
    rng = np.random.default_rng(seed)
    patch = rng.integers(60, 200, size=(y1 - y0, x1 - x0, 3), dtype=np.uint8)
    for _ in range(30):
        centre = (int(rng.integers(0, x1 - x0)), int(rng.integers(0, y1 - y0)))
        radius = int(rng.integers(3, max(4, (x1 - x0) // 8)))
        cv2.circle(patch, centre, radius, (int(rng.integers(0, 60)),) * 3, -1)
    img[y0:y1, x0:x1] = patch
    return img


def noise_image(rows, cols, seed):
    """A colour image of uniform noise with some structure: dark rectangles and long strokes."""
    rng = np.random.default_rng(seed)
    img = rng.integers(0, 256, size=(rows, cols, 3), dtype=np.uint8)
    img[rng.random((rows, cols)) < 0.6] = 255
    for _ in range(6):
        x, y = int(rng.integers(0, max(cols, 1))), int(rng.integers(0, max(rows, 1)))
        thickness = int(rng.integers(1, 4))
        if rng.random() < 0.5:
            end = (x + int(rng.integers(5, cols + 5)), y)
        else:
            end = (x, y + int(rng.integers(5, rows + 5)))
        cv2.line(img, (x, y), end, BLACK, thickness)
    return img


def random_mask(rows, cols, seed, density=0.05):
    """An 8-bit 0/1 mask of sparse noise, long horizontal and vertical runs and solid blocks."""
    rng = np.random.default_rng(seed)
    mask = (rng.random((rows, cols)) < density).astype(np.uint8)
    for _ in range(8):
        y, x = int(rng.integers(0, max(rows, 1))), int(rng.integers(0, max(cols, 1)))
        kind = rng.integers(3)
        if kind == 0:
            mask[y:y + int(rng.integers(1, 4)), x:x + int(rng.integers(1, cols + 1))] = 1
        elif kind == 1:
            mask[y:y + int(rng.integers(1, rows + 1)), x:x + int(rng.integers(1, 4))] = 1
        else:
            h, w = int(rng.integers(1, rows // 3 + 2)), int(rng.integers(1, cols // 3 + 2))
            mask[y:y + h, x:x + w] = 1
    return mask
