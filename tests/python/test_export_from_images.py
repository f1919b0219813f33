"""Document.load_from_images: one page per image, the size of its image and showing it; the
pages go down the OCR road when parsed."""
import cv2
import numpy as np
import pymupdf
import pytest

from ocr_pages import BlobEngine, Sheet, unkept_lines


def png(tmp_path, name, rows, cols, colour=(40, 80, 160)):
    img = np.full((rows, cols, 3), 255, np.uint8)
    img[rows // 4:rows // 2, cols // 4:cols // 2] = colour
    path = tmp_path / name
    cv2.imwrite(str(path), img)
    return str(path)


@pytest.fixture
def opened(monkeypatch):
    """Every document the library opens from a path during the test."""
    docs = []
    real_open = pymupdf.open

    def recording_open(*args, **kwargs):
        doc = real_open(*args, **kwargs)
        docs.append(doc)
        return doc

    monkeypatch.setattr(pymupdf, "open", recording_open)
    return docs


def test_an_empty_list_gives_a_new_document_without_pages(td):
    doc = td.Document.load_from_images([])
    assert type(doc) is td.Document
    assert doc.page_count == 0 and doc.pages == [] and doc.metadata["hash"] is None


def test_one_page_per_image_the_size_of_its_image_showing_it(td, tmp_path):
    wide, tall = png(tmp_path, "wide.png", 600, 800), png(tmp_path, "tall.png", 800, 600)
    doc = td.Document.load_from_images([wide, tall])
    assert doc.page_count == 2 and doc.pages == []
    for page, path in zip(doc, [wide, tall]):
        with pymupdf.open(path) as image:
            assert page.rect == image[0].rect
        # The page shows the image: its render has the image's coloured block.
        pix = page.get_pixmap()
        shown = np.frombuffer(pix.samples, np.uint8).reshape(pix.height, pix.width, pix.n)
        original = cv2.resize(cv2.imread(path)[:, :, ::-1], (pix.width, pix.height))
        assert np.abs(shown.astype(int) - original).mean() < 3
        assert page.get_textpage().extractRAWDICT()["blocks"] == []  # no text layer


def test_a_subclass_gets_documents_of_its_own(td, tmp_path):
    class Scans(td.Document):
        pass

    doc = Scans.load_from_images([png(tmp_path, "a.png", 60, 80)])
    assert type(doc) is Scans and doc.page_count == 1


@pytest.mark.parametrize(
    "imgs, message",
    [
        (("a.png",), r"Argument 'imgs' has incorrect type \(expected list, got tuple\)"),
        ("a.png", r"Argument 'imgs' has incorrect type \(expected list, got str\)"),
        (type("Paths", (list,), {})(), r"expected list, got Paths"),
        (None, r"'NoneType' object is not iterable"),
    ],
)
def test_anything_but_a_list_of_paths_is_refused(td, imgs, message):
    with pytest.raises(TypeError, match=message):
        td.Document.load_from_images(imgs)


@pytest.fixture
def tracking(td):
    """A Document subclass that keeps every instance made, and the list of them."""
    made = []

    class Tracking(td.Document):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, **kwargs)
            made.append(self)

    return Tracking, made


def test_the_documents_it_opens_are_closed(td, tmp_path, opened, tracking):
    cls, made = tracking
    doc = cls.load_from_images([png(tmp_path, "a.png", 60, 80), png(tmp_path, "b.png", 80, 60)])
    assert len(opened) == 2 and all(d.is_closed for d in opened)
    assert made[0] is doc and not doc.is_closed
    assert len(made) == 3 and all(d.is_closed for d in made[1:])
    assert doc[1].get_pixmap().width > 0  # the pages still show the images


def test_a_failing_step_still_closes_what_was_opened(td, tmp_path, opened, tracking):
    cls, made = tracking

    class Failing(cls):
        def newPage(self, pno=-1, width=595, height=842):
            raise RuntimeError("no page today")

    with pytest.raises(RuntimeError, match="no page today"):
        Failing.load_from_images([png(tmp_path, "a.png", 60, 80)])
    assert len(opened) == 1 and opened[0].is_closed
    assert len(made) == 2 and made[1].is_closed


def test_an_entry_that_is_no_image_fails_with_the_librarys_error(td, tmp_path, opened):
    missing = str(tmp_path / "missing.png")
    with pytest.raises(pymupdf.FileNotFoundError):
        td.Document.load_from_images([png(tmp_path, "a.png", 60, 80), missing])
    assert all(d.is_closed for d in opened)
    text = tmp_path / "note.txt"
    text.write_text("")  # an empty file opens as nothing the library can convert
    with pytest.raises(Exception):
        td.Document.load_from_images([str(text)])
    assert all(d.is_closed for d in opened)


# --- the OCR road end to end -------------------------------------------------------------

def scan(tmp_path):
    """An A4 page at 96 dots per inch: a heading, two paragraphs."""
    sheet = Sheet(1123, 794)
    sheet.text(60, 70, "2.1 Results", 0.7)
    y = sheet.paragraph(60, 734, 90, 4, seed=1, step=26, scale=0.5)
    sheet.paragraph(60, 734, y + 20, 3, seed=2, step=26, scale=0.5)
    return sheet, sheet.png(tmp_path / "scan.png")


def check_ocr_page(td, page, sheet):
    assert page.is_ocr is True and page.scale == pytest.approx(3, abs=0.01)
    kinds = [type(m).__name__ for m in page.meta_list]
    assert kinds == ["Title", "Paragraph", "Paragraph"]
    title = page.meta_list[0]
    assert title.text == "2.1 Results" and title.level == 2
    words = "".join(label[-1] for label in sheet.labels[1:])
    assert "".join(m.text for m in page.meta_list[1:]).replace(" ", "") == words
    record = page.json()
    assert [m["type"] for m in record["meta_list"]] == ["title", "paragraph", "paragraph"]
    assert record["meta_list"][0]["str"] == "2.1 Results"


def test_a_scanned_image_goes_down_the_ocr_road(td, tmp_path, monkeypatch):
    sheet, path = scan(tmp_path)
    engine = BlobEngine(sheet)
    monkeypatch.setattr(td, "ocr_engine", engine)
    doc = td.Document.load_from_images([path])
    page = td.Page(doc, 0, *doc[0].rect.irect)
    page.parse_ocr()
    check_ocr_page(td, page, sheet)
    assert unkept_lines(page.text, engine.read) == []


def test_a_document_of_scanned_images_parses_through_the_ocr_road(td, tmp_path, monkeypatch, capsys):
    sheet, path = scan(tmp_path)
    engine = BlobEngine(sheet)
    monkeypatch.setattr(td, "ocr_engine", engine)
    doc = td.Document.load_from_images([path, path])
    doc.parse()
    assert unkept_lines(doc.text, engine.read) == []
    assert capsys.readouterr().out == "start parse page 0\nstart parse page 1\n"
    assert len(doc.pages) == 2
    for page in doc.pages:
        check_ocr_page(td, page, sheet)
    assert doc.pages[1].y == doc.pages[0].b
    record = doc.json()
    assert [p["index"] for p in record["pages"]] == [0, 1]
    assert doc.text.split("\f")[0].startswith("2.1 Results")


def test_a_blank_page_parses_to_no_element_without_an_engine(td, monkeypatch, capsys):
    monkeypatch.setattr(td, "ocr_engine", None)
    doc = td.Document(None)
    doc.newPage()
    doc.parse()
    (page,) = doc.pages
    assert page.is_ocr is True and page.meta_list == [] and page.scale == 3.0
    assert capsys.readouterr().out == "start parse page 0\n"
