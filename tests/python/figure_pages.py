"""Figures drawn with thin lines on a Sheet (ocr_pages.py), as scans show them: charts on axes
and gridlines, a diagram of boxes and connectors, a screenshot of a dialog, plain shapes; and
text columns beside margin rules. Every text is a label of the sheet, so a stand-in engine
reads it. Each figure draws inside columns 100 .. 700 and rows 200 .. 700."""
import cv2
import numpy as np

LIGHT = (225, 205, 170)  # a light fill, no solid dark area
GRID = (170, 170, 170)   # light grey gridlines
GOLD = (40, 150, 200)    # a research bulletin's dark yellow margin rule, BGR


def bar_chart(sheet):
    """Light bars outlined in black on an axis, the years under them."""
    sheet.rule(150, 650, 650, 650)
    sheet.rule(150, 250, 150, 650)
    for k, h in enumerate([150, 280, 200, 340, 110]):
        x = 180 + 95 * k
        cv2.rectangle(sheet.img, (x, 650 - h), (x + 60, 650), LIGHT, -1)
        cv2.rectangle(sheet.img, (x, 650 - h), (x + 60, 650), (0, 0, 0), 1)
        sheet.text(x + 8, 675, str(2019 + k), 0.5)
    for k, v in enumerate(["0", "100", "200", "300"]):
        sheet.text(110, 655 - 120 * k, v, 0.4)


def _axes_with_gridlines(sheet):
    for k in range(1, 5):
        cv2.line(sheet.img, (150, 650 - 100 * k), (650, 650 - 100 * k), GRID, 1)
        sheet.text(112, 655 - 100 * k, str(25 * k), 0.4)
    sheet.rule(150, 650, 650, 650)
    sheet.rule(150, 230, 150, 650)
    for k in range(5):
        sheet.text(170 + 110 * k, 675, f"Q{k + 1}", 0.5)


def line_chart(sheet):
    """A plotted line over horizontal gridlines, its peak marked "50"."""
    _axes_with_gridlines(sheet)
    xs = np.linspace(160, 640, 25)
    ys = 450 - 180 * np.sin(xs / 90.0)
    cv2.polylines(sheet.img, [np.stack([xs, ys], 1).astype(np.int32)], False, (0, 0, 0), 2)
    sheet.text(300, 250, "50", 0.5)


def scatter_plot(sheet):
    """Points over horizontal gridlines."""
    _axes_with_gridlines(sheet)
    rng = np.random.default_rng(4)
    for _ in range(40):
        x, y = int(rng.integers(170, 640)), int(rng.integers(260, 640))
        cv2.circle(sheet.img, (x, y), 4, (0, 0, 0), -1)


def org_chart(sheet):
    """Five boxes with names, joined by elbow connectors."""
    boxes = [(330, 220, "Director"), (140, 400, "Finance"), (330, 400, "Research"),
             (520, 400, "Operations"), (330, 580, "Laboratory")]
    for x, y, name in boxes:
        sheet.rule(x, y, x + 150, y, 1)
        sheet.rule(x, y + 60, x + 150, y + 60, 1)
        sheet.rule(x, y, x, y + 60, 1)
        sheet.rule(x + 150, y, x + 150, y + 60, 1)
        sheet.text(x + 15, y + 37, name, 0.5)
    sheet.rule(405, 280, 405, 400, 1)
    sheet.rule(215, 340, 595, 340, 1)
    sheet.rule(215, 340, 215, 400, 1)
    sheet.rule(595, 340, 595, 400, 1)
    sheet.rule(405, 460, 405, 580, 1)


def settings_dialog(sheet):
    """A dialog's frame with its title bar, labels beside input boxes, a group box with check
    boxes, and two buttons."""
    cv2.rectangle(sheet.img, (120, 210), (680, 690), (0, 0, 0), 1)
    sheet.rule(120, 245, 680, 245, 1)
    sheet.text(135, 235, "Settings", 0.55)
    for k, (label, value) in enumerate([("Name", "report"), ("Folder", "C:/data"),
                                        ("Language", "English"), ("Format", "")]):
        y = 280 + 50 * k
        sheet.text(140, y + 22, label, 0.5)
        cv2.rectangle(sheet.img, (300, y), (640, y + 32), (0, 0, 0), 1)
        if value:
            sheet.text(310, y + 22, value, 0.5)
    cv2.rectangle(sheet.img, (140, 490), (640, 610), (0, 0, 0), 1)
    sheet.text(150, 505, "Options", 0.45)
    for k, option in enumerate(["Keep tables", "Keep pictures"]):
        y = 525 + 40 * k
        cv2.rectangle(sheet.img, (160, y), (178, y + 18), (0, 0, 0), 1)
        sheet.text(190, y + 16, option, 0.5)
    for x, label in ((420, "OK"), (540, "Cancel")):
        cv2.rectangle(sheet.img, (x, 630), (x + 100, 670), (0, 0, 0), 1)
        sheet.text(x + 20, 657, label, 0.5)


def plain_shapes(sheet):
    """A light-filled rectangle outlined in a thin line, a grey half-disc, and an axis with a
    dotted line over it."""
    cv2.rectangle(sheet.img, (120, 220), (380, 420), LIGHT, -1)
    cv2.rectangle(sheet.img, (120, 220), (380, 420), (0, 0, 0), 1)
    cv2.ellipse(sheet.img, (560, 420), (120, 120), 0, 180, 360, (128, 128, 128), -1)
    sheet.rule(150, 680, 650, 680)
    sheet.rule(150, 480, 150, 680)
    for k in range(0, 480, 12):
        cv2.circle(sheet.img, (160 + k, 660 - int(0.35 * k)), 2, (0, 0, 0), -1)


FIGURES = [bar_chart, line_chart, scatter_plot, org_chart, settings_dialog, plain_shapes]


def _written_since(sheet, start):
    """The labels drawn since the `start`-th as one line: (text, (x0, y0, x1, y1))."""
    labels = sheet.labels[start:]
    box = (min(l[0] for l in labels), min(l[1] for l in labels),
           max(l[2] for l in labels), max(l[3] for l in labels))
    return " ".join(l[4] for l in labels), box


def bulletin(sheet, frame="left", columns=1, seed=7):
    """A research bulletin's page: a running head over a black rule at y 80, 28 lines of prose
    every 22 pixels from y 110 beside a 2-pixel dark yellow margin rule from y 80 to y 1060,
    and a ruled 4 x 3 table below the prose. `frame`: "left" (the margin rule at x 60),
    "right" (at x 740), "box" (rules on all four sides); `columns`: 1, or 2 text columns each
    with its margin rule at its left, and the table in the left one. Returns the written lines, (text, rectangle) each (the
    head, the prose, the cells), the prose's texts and the table's cells."""
    lines = []
    sheet.text(60, 70, "Working paper series No 112", 0.5)
    lines.append(_written_since(sheet, -1))
    sheet.rule(60, 80, 740, 80, 2)
    spans = [(80, 720)] if columns == 1 else [(80, 380), (440, 720)]
    rules = {"left": [x0 - 20 for x0, _ in spans], "right": [740], "box": [60, 740]}[frame]
    for x in rules:
        cv2.line(sheet.img, (x, 80), (x, 1060), GOLD, 2)
    if frame == "box":
        cv2.line(sheet.img, (60, 1060), (740, 1060), GOLD, 2)
    prose = []
    for x0, x1 in spans:
        for i in range(28):
            start = len(sheet.labels)
            sheet.line(x0, x1, 120 + 22 * i, seed * 100 + i + x0, 0.5)
            lines.append(_written_since(sheet, start))
            prose.append(lines[-1][0])
    cells = [[f"v{i}{j}" for j in range(3)] for i in range(4)]
    top = 120 + 22 * 28
    start = len(sheet.labels)
    xs = [150, 330, 510, 690] if columns == 1 else [90, 190, 280, 370]
    sheet.ruled_table(xs, [top + 26 * i for i in range(5)], cells, 0.45)
    lines += [(label[4], label[:4]) for label in sheet.labels[start:]]
    return lines, prose, cells
