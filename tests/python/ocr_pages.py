"""Page images whose text is known, and an OCR engine that reads them back.

A Sheet is a white page image on which labels (short texts) are drawn with OpenCV; it keeps
the rectangle and text of each. BlobEngine stands in for PaddleOCR: it finds the ink blobs of
the image it is given (letters joined sideways into lines and cells) and answers, in
PaddleOCR's result format, one entry per blob that covers labels, with their texts joined.
Rules and pictures cover no label and are not read. The engine works on any render of the
sheet (it scales the labels to the image it reads) and on the two halves the library cuts a
tall image into (views whose offset it reads from the array they view)."""
import contextlib
import io

import cv2
import numpy as np

import image_pages

FONT = cv2.FONT_HERSHEY_SIMPLEX
BLACK = (0, 0, 0)
WORDS = ["layout", "table", "page", "column", "image", "text", "rule", "cell", "line", "box"]
SPACE = 18  # pixels between the words of a line at scale 1, before justification


class Sheet:
    def __init__(self, rows, cols):
        self.img = np.full((rows, cols, 3), 255, dtype=np.uint8)
        self.labels = []  # (x0, y0, x1, y1, text)

    @property
    def rows(self):
        return self.img.shape[0]

    @property
    def cols(self):
        return self.img.shape[1]

    def text(self, x, baseline, text, scale=1.0):
        """Draws `text` with its left end at x on `baseline`; returns its right end."""
        (w, h), below = cv2.getTextSize(text, FONT, scale, 2)
        cv2.putText(self.img, text, (x, baseline), FONT, scale, BLACK, 2)
        self.labels.append((x, baseline - h, x + w, baseline + below, text))
        return x + w

    def line(self, x0, x1, baseline, seed, scale=1.0):
        """Words from x0, set as a justified line ending at x1; returns them. The spaces stay
        narrow enough for the letters of the line to merge into one block."""
        rng = np.random.default_rng(seed)
        width = {word: cv2.getTextSize(word, FONT, scale, 2)[0][0] for word in WORDS}
        words, used = [], 0
        while True:
            room = x1 - x0 - used - SPACE * scale * len(words)
            word = WORDS[rng.integers(len(WORDS))]
            if width[word] > room:
                fitting = [w for w in WORDS if width[w] <= room]
                if not fitting:
                    break
                word = min(fitting, key=width.get)
            words.append(word)
            used += width[word]
        space = (x1 - x0 - used) / max(len(words) - 1, 1)
        x = float(x0)
        for word in words:
            self.text(int(round(x)), baseline, word, scale)
            x += width[word] + space
        return words

    def paragraph(self, x0, x1, top, lines, seed, step=50, scale=1.0, last_width=0.5):
        """`lines` full lines from row `top`, the last one ending at `last_width` of the
        column; returns the baseline after the paragraph."""
        baseline = top + 30
        for i in range(lines):
            right = x1 if i < lines - 1 else x0 + int((x1 - x0) * last_width)
            self.line(x0, right, baseline, seed * 100 + i, scale)
            baseline += step
        return baseline

    def rule(self, x0, y0, x1, y1, thickness=2):
        cv2.line(self.img, (x0, y0), (x1, y1), BLACK, thickness)

    def ruled_table(self, xs, ys, texts, scale=1.0):
        """Rules at the columns xs and rows ys, and texts[i][j] in cell (i, j)."""
        for x in xs:
            self.rule(x, ys[0], x, ys[-1])
        for y in ys:
            self.rule(xs[0], y, xs[-1], y)
        for i, row in enumerate(texts):
            for j, text in enumerate(row):
                self.cell_text(xs[j], ys[i], xs[j + 1], ys[i + 1], text, scale)

    def cell_text(self, x0, y0, x1, y1, text, scale=1.0):
        (w, h), _ = cv2.getTextSize(text, FONT, scale, 2)
        self.text((x0 + x1 - w) // 2, (y0 + y1 + h) // 2, text, scale)

    def three_rule_table(self, x0, x1, top, xs, header, rows):
        """A table ruled by three horizontal rules only (above and below the header row and
        under the last row), its texts at the columns xs; returns its bottom rule's row."""
        self.rule(x0, top, x1, top)
        for x, text in zip(xs, header):
            self.text(x, top + 45, text)
        self.rule(x0, top + 70, x1, top + 70)
        for i, row in enumerate(rows):
            for x, text in zip(xs, row):
                self.text(x, top + 115 + 50 * i, text)
        bottom = top + 80 + 50 * len(rows)
        self.rule(x0, bottom, x1, bottom)
        return bottom

    def picture(self, x0, y0, x1, y1, seed=1):
        """A textured picture over columns x0 .. x1-1 and rows y0 .. y1-1."""
        image_pages.picture(self.img, x0, y0, x1, y1, seed)

    def png(self, path):
        cv2.imwrite(str(path), self.img)
        return str(path)


def _origin(img):
    """The image a half was cut from, and the half's first row in it."""
    base = img.base
    if not isinstance(base, np.ndarray) or base.ndim != 3 or base.shape[1:] != img.shape[1:]:
        return img, 0
    offset = img.__array_interface__["data"][0] - base.__array_interface__["data"][0]
    return base, offset // base.strides[0]


class BlobEngine:
    """Reads the labels of `sheet` from the ink blobs of the image it is given."""

    def __init__(self, sheet, join=40):
        self.sheet = sheet
        self.join = join
        self.calls = 0
        self.read = []  # the text of every line answered, in order

    def ocr(self, img):
        self.calls += 1
        full, top = _origin(img)
        sy = full.shape[0] / self.sheet.rows
        sx = full.shape[1] / self.sheet.cols
        ink = (cv2.cvtColor(np.ascontiguousarray(img), cv2.COLOR_BGR2GRAY) < 128).astype(np.uint8)
        # Rules are no text: long horizontal and vertical strokes are taken out first.
        rules = cv2.morphologyEx(ink, cv2.MORPH_OPEN, np.ones((1, 80), np.uint8))
        rules |= cv2.morphologyEx(ink, cv2.MORPH_OPEN, np.ones((80, 1), np.uint8))
        ink &= 1 - rules
        ink = cv2.dilate(ink, np.ones((3, max(1, int(self.join * sx))), np.uint8))
        n, _, stats, _ = cv2.connectedComponentsWithStats(ink)
        result = []
        for x, y, w, h, _ in stats[1:n]:
            found = []
            for x0, y0, x1, y1, text in self.sheet.labels:
                cx, cy = (x0 + x1) / 2 * sx, (y0 + y1) / 2 * sy - top
                if x <= cx < x + w and y <= cy < y + h:
                    found.append((cx, text))
            if found:
                corners = [[x, y], [x + w, y], [x + w, y + h], [x, y + h]]
                result.append([corners, (" ".join(t for _, t in sorted(found)), 0.9)])
        self.read += [text for _, (text, _) in result]
        return result


class ListedEngine:
    """Answers the lines it is given, (text, (x0, y0, x1, y1)) in pixels of the whole image,
    each once: in the first image it is given that holds the line whole (the upper half the
    library cuts a tall image into, or the lower one)."""

    def __init__(self, lines):
        self.lines = list(lines)
        self.answered = set()
        self.read = []  # the text of every line answered, in order

    def ocr(self, img):
        _, top = _origin(img)
        result = []
        for k, (text, (x0, y0, x1, y1)) in enumerate(self.lines):
            if k in self.answered or not (top <= y0 and y1 <= top + img.shape[0]):
                continue
            self.answered.add(k)
            y0, y1 = y0 - top, y1 - top
            result.append([[[x0, y0], [x1, y0], [x1, y1], [x0, y1]], (text, 0.9)])
        self.read += [text for _, (text, _) in result]
        return result


def unkept_lines(text, read):
    """The lines the engine read (their texts, `read`) that a page's or document's `text`
    lacks, blanks ignored; and a note when the text holds more characters than the lines, so
    that an empty result means every line is kept, once."""
    text = "".join(text.split())
    lines = ["".join(line.split()) for line in read]
    missing = [line for line in lines if line not in text]
    if len(text) != sum(map(len, lines)):
        missing.append(f"{len(text)} characters in the text for {sum(map(len, lines))} read")
    return missing


FORMS = ["line list", "per-image lists", "per-image results"]


class OCRResult(dict):
    """Stands in for a 3.x result, which derives from dict."""


def answer_in(form, entries):
    """The line list `entries` ([points, (text, confidence)] per line) as the engine answers
    it in `form`: "line list" as it is (releases before 2.6); "per-image lists" one list for
    the one image, None when it has no text (2.6 to 2.10); "per-image results" one mapping
    for the one image, its corner points as numpy arrays (3.x)."""
    if form == "line list":
        return entries
    if form == "per-image lists":
        return [entries or None]
    polys = [np.asarray(points) for points, _ in entries]
    return [OCRResult(
        rec_texts=[text for _, (text, _) in entries],
        rec_scores=[score for _, (_, score) in entries],
        rec_polys=polys,
        rec_boxes=np.array([[*p.min(axis=0), *p.max(axis=0)] for p in polys]).reshape(-1, 4),
        model_settings={"use_doc_preprocessor": False, "use_textline_orientation": True},
    )]


class AnsweringIn:
    """Passes each image to `engine` and its line list back in `form`."""

    def __init__(self, engine, form):
        self.engine = engine
        self.form = form

    def ocr(self, img):
        return answer_in(self.form, self.engine.ocr(img))


def page_for(td, sheet, zoom=3):
    """A page without a PDF page whose render at `zoom` would be the sheet."""
    page = td.Page(None, 0, 0, 0, sheet.cols / zoom, sheet.rows / zoom)
    page.is_ocr = True
    return page


def parsed_image(td, monkeypatch, path, engine):
    """The first page of a document made of the page image at `path`, parsed with `engine` as
    the OCR engine (its console lines kept off the test's output)."""
    monkeypatch.setattr(td, "ocr_engine", engine)
    doc = td.Document.load_from_images([str(path)])
    with contextlib.redirect_stdout(io.StringIO()):
        doc.parse()
    return doc.pages[0]


def parsed(td, monkeypatch, tmp_path, sheet, engine):
    """The first page of a document made of `sheet` as a scanned image (parsed_image)."""
    return parsed_image(td, monkeypatch, sheet.png(tmp_path / "scan.png"), engine)
