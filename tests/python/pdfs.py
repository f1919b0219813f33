"""Small PDFs for the document tests, built with PyMuPDF."""
import numpy as np
import pymupdf

USER_PASSWORD = "user-secret"
OWNER_PASSWORD = "owner-secret"

# A page content with a visible line, a hidden (render mode 3) text layer, and an inline image
# whose data holds a carriage return; CRLF line ends throughout.
HIDDEN_LAYER = (
    b"q\r\nBT\r\n1 0 0 1 20 160 Tm\r\n/helv 12 Tf\r\n(Visible words) Tj\r\nET\r\nQ\r\n"
    b"BT\r\n/helv 12 Tf\r\n3 Tr\r\n1 0 0 1 20 120 Tm\r\n(Hidden layer) Tj\r\nET\r\n"
    b"q\r\n20 0 0 20 200 20 cm\r\nBI /W 2 /H 1 /CS /G /BPC 8 ID \r\x80 EI\r\nQ\r\n"
)
# What is left of it once the hidden text is gone: every other byte as it was.
HIDDEN_LAYER_REMOVED = (
    b"q\r\nBT\r\n1 0 0 1 20 160 Tm\r\n/helv 12 Tf\r\n(Visible words) Tj\r\nET\r\nQ\r\n"
    b"BT\r\n/helv 12 Tf\r\nET\r\n"
    b"q\r\n20 0 0 20 200 20 cm\r\nBI /W 2 /H 1 /CS /G /BPC 8 ID \r\x80 EI\r\nQ\r\n"
)


def to_bytes(doc):
    data = doc.tobytes()
    doc.close()
    return data


def picture(width, height, seed=0):
    """An RGB pixmap of noise (which does not compress)."""
    rng = np.random.default_rng(seed)
    samples = rng.integers(0, 256, size=(height, width, 3), dtype=np.uint8)
    return pymupdf.Pixmap(pymupdf.csRGB, width, height, samples.tobytes(), False)


def pages_pdf(sizes=((595, 842), (595, 842))):
    """One page per (width, height), each with a line of text naming it."""
    doc = pymupdf.open()
    for number, (width, height) in enumerate(sizes):
        page = doc.new_page(width=width, height=height)
        page.insert_text((72, 72), f"Page {number} text", fontsize=12)
    return to_bytes(doc)


def layout_pdf():
    """Two pages: a heading, paragraphs, a ruled table and a picture."""
    doc = pymupdf.open()
    page = doc.new_page(width=595, height=842)
    page.insert_text((72, 72), "1 Introduction", fontsize=16, fontname="hebo", color=(0.7, 0, 0))
    page.insert_textbox(pymupdf.Rect(72, 90, 520, 160),
                        "The first paragraph runs over a few lines of plain text so that the "
                        "layout has a block of several lines to find.", fontsize=11)
    shape = page.new_shape()
    for y in (200, 230, 260):
        shape.draw_line((72, y), (372, y))
    for x in (72, 222, 372):
        shape.draw_line((x, 200), (x, 260))
    shape.finish(width=1, color=(0, 0, 0))
    shape.commit()
    for row, y in enumerate((220, 250)):
        for col, x in enumerate((80, 230)):
            page.insert_text((x, y), f"cell {row}{col}", fontsize=10)
    page = doc.new_page(width=595, height=842)
    page.insert_image(pymupdf.Rect(72, 72, 272, 222), pixmap=picture(40, 30))
    page.insert_text((72, 260), "A caption below the picture.", fontsize=11)
    return to_bytes(doc)


def pictures_pdf(pages=4, per_page=3):
    """Pages with a line of text and `per_page` embedded images each, all different."""
    doc = pymupdf.open()
    for number in range(pages):
        page = doc.new_page(width=400, height=300)
        page.insert_text((20, 30), f"Page {number}", fontsize=10)
        for k in range(per_page):
            page.insert_image(pymupdf.Rect(20 + 120 * k, 100, 120 + 120 * k, 200),
                              pixmap=picture(40, 40, seed=per_page * number + k))
    return to_bytes(doc)


def encrypted_pdf():
    doc = pymupdf.open()
    doc.new_page().insert_text((72, 72), "locked text")
    data = doc.tobytes(encryption=pymupdf.PDF_ENCRYPT_AES_256, user_pw=USER_PASSWORD,
                       owner_pw=OWNER_PASSWORD)
    doc.close()
    return data


def hidden_text_pdf():
    """Page 0: the hidden layer above; page 1: blank, without any content stream."""
    doc = pymupdf.open()
    page = doc.new_page(width=300, height=200)
    page.insert_text((20, 40), "x", fontsize=12)  # brings the font resource /helv
    doc.update_stream(page.get_contents()[0], HIDDEN_LAYER)
    doc.new_page(width=300, height=200)
    return to_bytes(doc)


def cropped_pdf(offset=(40, 30)):
    """A page with text, a picture and a drawn frame, whose crop box starts at `offset`."""
    doc = pymupdf.open()
    page = doc.new_page(width=400, height=500)
    page.insert_text((100, 150), "Cropped page text", fontsize=12)
    page.insert_image(pymupdf.Rect(100, 200, 200, 280), pixmap=picture(20, 16, seed=1))
    page.draw_rect(pymupdf.Rect(90, 300, 300, 400), color=(0, 0, 1), width=1)
    dx, dy = offset
    page.set_cropbox(pymupdf.Rect(dx, dy, 400 - 10, 500 - 10))
    return to_bytes(doc)


# Embedded images PyMuPDF cannot decode, as damaged files hold them: the first two fail as the
# image is loaded (MuPDF then draws nothing in its place), the last only once its pixels are
# decoded.
UNLOADABLE_IMAGES = {
    "JPX data without its header": (b"junk", {"Filter": "/JPXDecode"}),
    "width of zero": (None, {"Width": "0"}),
}
UNDECODABLE_PIXELS = (None, {"BitsPerComponent": "7"})
IMAGE_RECT = (20, 100, 120, 200)
TWIN_RECT = (200, 100, 300, 200)


def broken_image_pdf(breakage, pages=3, broken=1, twin=False, rotation=0):
    """`pages` pages of 400 x 300, each with a line of text and an image at IMAGE_RECT that holds
    a caption; page `broken`'s image is damaged by `breakage` (stream bytes or None, and keys to
    set), and with `twin` that page shows a decodable image at TWIN_RECT too."""
    data, keys = breakage
    doc = pymupdf.open()
    for number in range(pages):
        page = doc.new_page(width=400, height=300)
        page.insert_text((20, 30), f"Page {number} text", fontsize=10)
        xref = page.insert_image(pymupdf.Rect(IMAGE_RECT), pixmap=picture(40, 40, seed=number))
        page.insert_text((30, 150), f"Figure {number}", fontsize=10)
        if number != broken:
            continue
        if data is not None:
            doc.update_stream(xref, data, compress=False)  # drops the old filter
        for key, value in keys.items():
            doc.xref_set_key(xref, key, value)
        if twin:
            page.insert_image(pymupdf.Rect(TWIN_RECT), pixmap=picture(30, 30, seed=99))
        page.set_rotation(rotation)
    return to_bytes(doc)


def upright_pdf(draw, size):
    """One page of `size` (width, height) with what `draw(page)` puts on it."""
    doc = pymupdf.open()
    draw(doc.new_page(width=size[0], height=size[1]))
    return doc


def turned_pdf(draw, size, rotation, target=None):
    """The upright page of `upright_pdf(draw, size)` shown turned by `rotation` on a page of
    `target` (width, height) that the PDF turns back by as much (its /Rotate): it displays the
    upright page. Without `target` the page is the upright one's size, turned, so that it
    displays exactly the upright page; with another size the upright page is fitted into it."""
    if target is None:
        target = size[::-1] if rotation % 180 else size
    doc = pymupdf.open()
    page = doc.new_page(width=target[0], height=target[1])
    page.show_pdf_page(page.rect, upright_pdf(draw, size), 0, rotate=rotation)
    page.set_rotation(rotation)
    return to_bytes(doc)
