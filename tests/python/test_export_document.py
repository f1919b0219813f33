import gc
import hashlib
import json
import os
import pathlib
import sys
import threading
import weakref

import cv2
import docx
import numpy as np
import pymupdf
import pytest

import pdfs
from export_samples import blocks, only_run

NOT_OPENED = "not pdf file or need password"


def sha256(data):
    return hashlib.sha256(data).hexdigest()


@pytest.fixture(scope="module")
def two_pages():
    return pdfs.pages_pdf()


@pytest.fixture(scope="module")
def locked():
    return pdfs.encrypted_pdf()


@pytest.fixture
def path_of(tmp_path):
    def write(data, name="doc.pdf"):
        path = tmp_path / name
        path.write_bytes(data)
        return str(path)

    return write


# --- opening -----------------------------------------------------------------------------

def test_document_is_the_pdf_librarys_document(td, two_pages):
    doc = td.Document(two_pages)
    assert isinstance(doc, pymupdf.Document)
    assert doc.page_count == 2 and doc[1].get_text().strip() == "Page 1 text"
    assert doc.pages == []


def test_members_in_the_declared_order(td):
    own = ["load_from_images", "parse", "save_layout", "json", "text", "load", "save", "getToC",
           "setToC", "PDFCatalog", "newPage", "insertPDF", "remove_hidden"]
    declared = [name for name in vars(td.Document) if name in own or name == "__init__"]
    assert declared == ["__init__"] + own


@pytest.mark.parametrize("wrap", [bytes, bytearray, memoryview], ids=["bytes", "bytearray",
                                                                      "memoryview"])
def test_from_bytes(td, two_pages, wrap):
    doc = td.Document(wrap(two_pages))
    assert doc.page_count == 2
    assert doc.metadata["name"] is None
    assert doc.metadata["hash"] == sha256(two_pages)
    assert doc.metadata["format"].startswith("PDF")  # the library's own entries stay


def test_from_path_hashes_the_file(td, two_pages, path_of):
    path = path_of(two_pages)
    doc = td.Document(path)
    assert doc.metadata["name"] == path
    assert doc.metadata["hash"] == sha256(two_pages) == td.Document(two_pages).metadata["hash"]


def test_hash_of_a_file_larger_than_one_read(td, path_of):
    pdf = pymupdf.open()
    pdf.new_page().insert_image(pymupdf.Rect(0, 0, 500, 500), pixmap=pdfs.picture(900, 800))
    data = pdfs.to_bytes(pdf)
    assert len(data) > 2 * 2**20
    assert td.Document(path_of(data)).metadata["hash"] == sha256(data)


@pytest.mark.parametrize("file", [None, ""], ids=["none", "empty text"])
def test_without_a_file_a_new_empty_pdf(td, file, capsys):
    doc = td.Document(file)
    assert doc.is_pdf and doc.page_count == 0
    assert doc.metadata["hash"] is None and doc.pages == []
    doc.parse()
    assert doc.pages == [] and capsys.readouterr().out == ""


def test_the_file_type_is_always_pdf(td, two_pages, path_of):
    # A PDF under another extension opens as a PDF; further keywords change nothing.
    doc = td.Document(path_of(two_pages, "scan.png"), filetype="png", stream=b"junk")
    assert doc.is_pdf and doc.page_count == 2


@pytest.mark.parametrize(
    "file, error, message",
    [(b"", pymupdf.EmptyFileError, None),
     (b"no pdf at all" * 20, pymupdf.FileDataError, None),
     (pymupdf.Pixmap(pymupdf.csRGB, pymupdf.IRect(0, 0, 8, 8)).tobytes("png"), ValueError,
      NOT_OPENED),
     ("/no/such/file.pdf", pymupdf.FileNotFoundError, None),
     (12, TypeError, None)],
    ids=["empty bytes", "junk", "png", "missing path", "number"])
def test_what_cannot_be_opened(td, file, error, message):
    with pytest.raises(error) as info:
        td.Document(file)
    if message:
        assert str(info.value) == message


@pytest.mark.parametrize("password", [None, "", "wrong"], ids=["none", "empty", "wrong"])
def test_a_locked_document_is_never_opened(td, locked, password):
    with pytest.raises(ValueError) as info:
        td.Document(locked, password)
    assert str(info.value) == NOT_OPENED


@pytest.mark.parametrize("password", [pdfs.USER_PASSWORD, pdfs.OWNER_PASSWORD])
def test_the_right_password_unlocks(td, locked, password):
    doc = td.Document(locked, password=password)
    assert doc[0].get_text().strip() == "locked text"
    assert doc.metadata["hash"] == sha256(locked)
    record = json.dumps(doc.json())
    assert password not in record and password not in str(doc.metadata)


def test_a_password_for_an_open_document_is_unused(td, two_pages):
    assert td.Document(two_pages, "anything").page_count == 2


@pytest.mark.parametrize("password", [3, b"user", type("Text", (str,), {})("user")],
                         ids=["int", "bytes", "str subclass"])
def test_password_type_checked_before_opening(td, password):
    with pytest.raises(TypeError, match="'password'"):
        td.Document("/no/such/file.pdf", password)


@pytest.mark.parametrize(
    "call, message",
    [(lambda D: D(), "missing 1 required positional argument: 'file'"),
     (lambda D: D(None, None, "secret-pw"), "takes from 1 to 2 positional arguments but 3"),
     (lambda D: D(None, file=None), "multiple values for argument 'file'"),
     (lambda D: D(None, "secret-pw", password="secret-pw"),
      "multiple values for argument 'password'")])
def test_argument_errors_never_show_the_password(td, call, message):
    with pytest.raises(TypeError) as info:
        call(td.Document)
    assert message in str(info.value) and "secret-pw" not in str(info.value)


def test_arguments_by_keyword(td, locked):
    assert td.Document(password=pdfs.USER_PASSWORD, file=locked).page_count == 1


# --- page loop ---------------------------------------------------------------------------

class ParseRecorder:
    """Stands in for the page analysis: records each page as it is when analysed."""

    def __init__(self, fail_at=None):
        self.seen = []
        self.fail_at = fail_at

    def __call__(self, page):
        self.seen.append((page.index, page.y, page.b, page.rotate, len(page.doc.pages)))
        if page.index == self.fail_at:
            raise RuntimeError("analysis failed")
        return "ignored"


@pytest.fixture
def recorder(td, monkeypatch):
    def install(fail_at=None):
        fake = ParseRecorder(fail_at)
        monkeypatch.setattr(td.Page, "parse", lambda page: fake(page), raising=False)
        return fake

    return install


def test_parse_stacks_the_pages(td, recorder, capsys):
    fake = recorder()
    pdf = pymupdf.open(stream=pdfs.pages_pdf([(595, 842), (595, 842), (842, 595)]))
    pdf[1].set_rotation(180)
    doc = td.Document(pdf.tobytes())
    assert doc.parse() is None
    assert capsys.readouterr().out == "".join(f"start parse page {i}\n" for i in range(3))
    assert [(p.index, p.x, p.y, p.r, p.b, p.rotate) for p in doc.pages] == [
        (0, 0.0, 0.0, 595.0, 842.0, 0), (1, 0.0, 842.0, 595.0, 1684.0, 180),
        (2, 0.0, 1684.0, 842.0, 2279.0, 0)]
    # Positioned before the analysis, appended after it.
    assert fake.seen == [(0, 0, 842, 0, 0), (1, 842, 1684, 180, 1), (2, 1684, 2279, 0, 2)]
    for number, page in enumerate(doc.pages):
        assert page.doc is doc and page.own.number == number and isinstance(page, td.Page)


def test_a_failing_page_keeps_the_pages_before(td, recorder, capsys):
    recorder(fail_at=2)
    doc = td.Document(pdfs.pages_pdf([(200, 100)] * 4))
    with pytest.raises(RuntimeError, match="analysis failed"):
        doc.parse()
    assert [p.index for p in doc.pages] == [0, 1]
    assert capsys.readouterr().out.splitlines()[-1] == "start parse page 2"


def test_a_long_page_parses_with_the_pages_after_it(td, capsys):
    """A receipt roll far longer than the PDF's largest page side, yet within its area."""
    doc = td.Document(pdfs.pages_pdf([(595, 842), (200, 20000), (595, 842)]))
    doc.parse()
    assert [p.grid.shape for p in doc.pages] == [(842, 595), (20000, 200), (842, 595)]
    assert doc.text == "Page 0 text\fPage 1 text\fPage 2 text"


def test_parse_twice_appends_a_second_run(td, recorder, two_pages):
    recorder()
    doc = td.Document(two_pages)
    doc.parse()
    doc.parse()
    assert [(p.index, p.y, p.b) for p in doc.pages] == [
        (0, 0, 842), (1, 842, 1684), (0, 0, 842), (1, 842, 1684)]


def test_pages_added_later_come_with_the_next_parse(td, recorder, two_pages):
    recorder()
    doc = td.Document(two_pages)
    doc.parse()
    doc.newPage(width=300, height=200)
    assert len(doc.pages) == 2
    doc.parse()
    assert [p.index for p in doc.pages] == [0, 1, 0, 1, 2]


# --- threads -----------------------------------------------------------------------------

@pytest.fixture
def switching_often():
    """Threads take turns as often as the interpreter allows, so that races show."""
    before = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)
    yield
    sys.setswitchinterval(before)


def in_threads(*calls):
    """Runs every call in a thread of its own; returns the errors they raised."""
    errors = []

    def run(call):
        try:
            call()
        except Exception as e:  # noqa: BLE001 - handed back to the test
            errors.append(e)

    threads = [threading.Thread(target=run, args=(call,)) for call in calls]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return errors


def embedded_pictures(td, page):
    return sum(isinstance(e, td.Graph) and e.img_id is not None for e in page.meta_list)


@pytest.mark.parametrize("run", range(5))
def test_parse_from_two_threads_takes_turns(td, switching_often, run):
    doc = td.Document(pdfs.pictures_pdf())
    assert in_threads(doc.parse, doc.parse) == []
    # One whole run of the page loop after the other, every picture found in both.
    assert [p.index for p in doc.pages] == [0, 1, 2, 3] * 2
    assert [embedded_pictures(td, p) for p in doc.pages] == [3] * 8


@pytest.mark.parametrize("run", range(5))
def test_pages_of_one_document_parsed_from_two_threads(td, switching_often, run):
    doc = td.Document(pdfs.pictures_pdf())
    # Each thread walks the four pages four times, both at once.
    pages = [td.Page(doc, n % 4, 0, 0, 400, 300) for n in range(32)]
    halves = [lambda part=part: [p.parse() for p in part] for part in (pages[:16], pages[16:])]
    assert in_threads(*halves) == []
    assert [embedded_pictures(td, p) for p in pages] == [3] * 32


def test_two_documents_parse_side_by_side(td, monkeypatch):
    """While one document's parse waits inside its page, another document parses through."""
    first, second = (td.Document(pdfs.pictures_pdf(pages=1)) for _ in range(2))
    entered, release = threading.Event(), threading.Event()
    analyse = td.Page.parse

    def parse(page):
        if page.doc is first:
            entered.set()
            release.wait(timeout=60)
        return analyse(page)

    monkeypatch.setattr(td.Page, "parse", parse)
    waiting = threading.Thread(target=first.parse)
    waiting.start()
    try:
        assert entered.wait(timeout=60)
        # The time-outs only keep a regression from hanging the suite.
        through = threading.Thread(target=second.parse, daemon=True)
        through.start()
        through.join(timeout=60)
        assert not through.is_alive() and first.pages == []
        assert embedded_pictures(td, second.pages[0]) == 3
    finally:
        release.set()
        waiting.join()
    assert embedded_pictures(td, first.pages[0]) == 3


# --- record and plain text ---------------------------------------------------------------

def fill_pages(td, texts):
    """Pages whose elements are paragraphs with the given texts (one list per page)."""
    def parse(page):
        for text in texts[page.index]:
            element = td.Paragraph.load(td.Dict({"x": 10, "y": 20, "r": 110, "b": 40, "str": text}))
            page.meta_list.append(element)

    return parse


def test_record_of_an_unparsed_document(td, two_pages):
    doc = td.Document(two_pages)
    record = doc.json()
    assert list(record) == ["metadata", "pages"] and record["pages"] == []
    assert record["metadata"] is doc.metadata
    record["metadata"]["title"] = "changed through the record"
    assert doc.metadata["title"] == "changed through the record"
    assert doc.text == ""


def test_text_joins_pages_with_form_feeds(td, monkeypatch):
    monkeypatch.setattr(td.Page, "parse", fill_pages(td, [["A", "a2"], [], ["B"]]), raising=False)
    doc = td.Document(pdfs.pages_pdf([(200, 100)] * 3))
    doc.parse()
    assert doc.text == "A\na2\f\fB"


def test_record_round_trip(td, monkeypatch, two_pages):
    monkeypatch.setattr(td.Page, "parse", fill_pages(td, [["one", "two"], ["三"]]), raising=False)
    doc = td.Document(two_pages)
    doc.parse()
    record = doc.json()
    assert [p["meta_list"][0]["str"] for p in record["pages"]] == ["one", "三"]
    stored = json.loads(json.dumps(record, ensure_ascii=False))
    rebuilt = td.Document.load(stored)
    assert rebuilt.json() == record
    assert rebuilt.metadata is stored["metadata"]
    assert rebuilt.page_count == 0 and rebuilt.text == doc.text
    assert all(page.doc is None and page.own is None for page in rebuilt.pages)


def test_load_builds_the_calling_class(td):
    class Mine(td.Document):
        pass

    doc = Mine.load({"pages": [], "metadata": {"name": "x"}})
    assert type(doc) is Mine and doc.metadata == {"name": "x"}


def test_load_errors(td):
    with pytest.raises(KeyError, match="pages"):
        td.Document.load({})
    with pytest.raises(KeyError, match="metadata"):
        td.Document.load({"pages": [{"x": 0, "y": 0, "r": 1, "b": 1, "meta_list": []}]})
    with pytest.raises(ValueError, match="'box'"):
        td.Document.load({"pages": [{"x": 0, "y": 0, "r": 1, "b": 1,
                                     "meta_list": [{"type": "box"}]}], "metadata": {}})


def test_a_rebuilt_document_parses_nothing(td, capsys):
    doc = td.Document.load({"pages": [{"x": 0, "y": 0, "r": 1, "b": 1, "index": 0,
                                       "meta_list": []}], "metadata": {}})
    doc.parse()
    assert len(doc.pages) == 1 and capsys.readouterr().out == ""


def test_a_rebuilt_documents_exports_carry_its_pictures_text(td, tmp_path, capsys):
    """A rebuilt picture has no page, so no PDF to show it from: its text stands in its place
    as a paragraph of the HTML and the DOCX; a picture without text still writes nothing."""
    pdf = pymupdf.open()
    page = pdf.new_page(width=400, height=400)
    page.insert_image(page.rect, pixmap=pdfs.picture(40, 40))
    page.insert_text((60, 120), "Caption over the picture", fontsize=11)
    page.insert_text((60, 380), "Body text", fontsize=11)
    doc = td.Document(pdfs.to_bytes(pdf))
    doc.parse()
    rebuilt = td.Document.load(json.loads(json.dumps(doc.json())))
    blank = td.Graph.load(td.Dict({"x": 0, "y": 0, "r": 9, "b": 9, "str": " "}))
    rebuilt.pages[0].meta_list.append(blank)
    assert [type(e) for e in rebuilt.pages[0].meta_list] == [td.Graph, td.Graph]
    text = "Caption over the pictureBody text"
    assert rebuilt.text == f"{text}\n "
    assert f"<h1>第1页</h1>\n<p>{text}</p>\n</html>" in rebuilt.html()
    assert "<img" not in rebuilt.html()
    capsys.readouterr()
    rebuilt.save_to_docx(str(tmp_path / "rebuilt.docx"))
    assert capsys.readouterr().out == "\n"  # the blank picture's
    written = docx.Document(str(tmp_path / "rebuilt.docx"))
    assert blocks(written) == [("p", text), ("break",)] and not written.inline_shapes
    run = only_run(written.paragraphs[0])
    assert (run.bold, run.italic, run.underline) == (False, False, False)
    assert run.font.size is None and run.font.color.rgb is None  # the style's



def test_a_dropped_parsed_document_is_freed(td, recorder, two_pages):
    recorder()
    doc = td.Document(two_pages)
    doc.parse()  # pages refer back to their document: a cycle the collector must see
    ref = weakref.ref(doc)
    page_ref = weakref.ref(doc.pages[0])
    del doc
    gc.collect()
    assert ref() is None and page_ref() is None


@pytest.mark.parametrize("name", ["parse", "json", "getToC", "PDFCatalog", "remove_hidden",
                                  "html"])
def test_methods_take_the_document_by_keyword_too(td, name):
    # Like any method of a Python class: `Document.json(self=doc)` is `doc.json()`.
    doc = td.Document(None)
    assert getattr(td.Document, name)(self=doc) == getattr(doc, name)()


def test_a_refused_document_is_given_no_name_or_hash(td, locked):
    class Kept(td.Document):
        """Keeps the object the constructor refused, to look at what it wrote."""

        def __init__(self, *args):
            try:
                super().__init__(*args)
            except ValueError as error:
                self.refused = str(error)

    image = pymupdf.Pixmap(pymupdf.csRGB, pymupdf.IRect(0, 0, 8, 8)).tobytes("png")
    not_pdf = Kept(image)
    assert not_pdf.refused == NOT_OPENED and not_pdf.pages == []
    assert "name" not in not_pdf.metadata and "hash" not in not_pdf.metadata
    still_locked = Kept(locked, "wrong")
    assert still_locked.refused == NOT_OPENED and still_locked.pages == []
    assert not still_locked.metadata


class BytesPath:
    """A path object of the caller's own that gives its path as bytes."""

    def __init__(self, path):
        self.path = path

    def __fspath__(self):
        return os.fsencode(self.path)


@pytest.mark.parametrize("wrap", [pathlib.Path, BytesPath], ids=["pathlib", "bytes path"])
def test_a_path_object_opens_as_its_text(td, two_pages, path_of, wrap, capsys):
    path = path_of(two_pages)
    doc, by_text = td.Document(wrap(path)), td.Document(path)
    assert doc.metadata["name"] == by_text.metadata["name"] == path
    assert doc.metadata["hash"] == by_text.metadata["hash"] == sha256(two_pages)
    doc.parse()
    by_text.parse()
    assert doc.json()["pages"] == by_text.json()["pages"] and len(doc.pages) == 2


def test_a_missing_path_object_fails_as_its_text(td, tmp_path):
    missing = tmp_path / "missing.pdf"
    with pytest.raises(Exception) as by_text:
        td.Document(str(missing))
    with pytest.raises(Exception) as by_object:
        td.Document(missing)
    assert type(by_object.value) is type(by_text.value)
    assert str(by_object.value) == str(by_text.value)


class TextPath(BytesPath):
    """A path object of the caller's own that gives its path as text."""

    def __fspath__(self):
        return self.path


def pdf_texts(path):
    return [page.get_text() for page in pymupdf.open(path)]


def png_digest(path):
    return sha256(pathlib.Path(path).read_bytes())


def a_png(path):
    cv2.imwrite(path, np.full((30, 40, 3), 90, np.uint8))


# What each operation that names a file makes of the name: each is given the file name `name`
# of the file at the text `path`, and gives what it read, or what it wrote there read back.
def saved(td, name, path):
    td.Document(pdfs.pages_pdf()).save(name)
    return pdf_texts(path)


def layout_saved(td, name, path):
    td.Document(pdfs.layout_pdf()).save_layout(name)
    return [len(page.get_drawings()) for page in pymupdf.open(path)], pdf_texts(path)


def docx_saved(td, name, path):
    doc = td.Document(pdfs.pages_pdf())
    doc.parse()
    doc.save_to_docx(name)
    return [p.text for p in docx.Document(path).paragraphs]


def images_loaded(td, name, path):
    a_png(path)
    doc = td.Document.load_from_images([name])
    return [page.rect for page in doc], sha256(doc[0].get_pixmap().samples)


def json_loaded(td, name, path):
    pathlib.Path(path).write_text('{"页": [1, 2.5, null]}', encoding="utf-8")
    return td.Serializable.load_json(name)


def page_saved(td, name, path):
    doc = td.Document(pdfs.pages_pdf())
    td.Page(doc, 0, *doc[0].rect.irect).save(name)
    return png_digest(path)


def picture_saved(td, name, path):
    doc = td.Document(pdfs.pictures_pdf(pages=1, per_page=1))
    td.Graph(td.Page(doc, 0, *doc[0].rect.irect), [], 10, 10, 60, 50).save(name)
    return png_digest(path)


def image_inserted(td, name, path):
    a_png(path)
    doc = td.Document(pdfs.pages_pdf())
    td.Page(doc, 0, *doc[0].rect.irect).insertImage((10, 10, 50, 40), filename=name)
    return sha256(doc[0].get_pixmap().samples)


def image_read(td, name, path):
    a_png(path)
    return sha256(td.ImageLayout(name).img.tobytes())


FILE_NAMES = [saved, layout_saved, docx_saved, images_loaded, json_loaded, page_saved,
              picture_saved, image_inserted, image_read]
SUFFIX = {docx_saved: ".docx", json_loaded: ".json", page_saved: ".png", picture_saved: ".png",
          images_loaded: ".png", image_inserted: ".png", image_read: ".png"}


@pytest.mark.parametrize("wrap", [pathlib.Path, TextPath, BytesPath],
                         ids=["pathlib", "text path", "bytes path"])
@pytest.mark.parametrize("use", FILE_NAMES, ids=lambda use: use.__name__)
def test_every_file_name_takes_a_path_object_as_its_text(td, tmp_path, capsys, use, wrap):
    name = "file" + SUFFIX.get(use, ".pdf")
    (tmp_path / "text").mkdir()
    (tmp_path / "object").mkdir()
    by_text = str(tmp_path / "text" / name)
    by_object = str(tmp_path / "object" / name)
    assert use(td, wrap(by_object), by_object) == use(td, by_text, by_text)


@pytest.mark.parametrize("read", [lambda td, name: td.Serializable.load_json(name),
                                  lambda td, name: td.Document.load_from_images([name])],
                         ids=["load_json", "load_from_images"])
def test_a_missing_file_named_by_a_path_object_fails_as_by_its_text(td, tmp_path, read):
    missing = tmp_path / "missing.png"
    with pytest.raises(Exception) as by_text:
        read(td, str(missing))
    for wrap in (pathlib.Path, BytesPath):
        with pytest.raises(type(by_text.value)) as by_object:
            read(td, wrap(str(missing)))
        assert type(by_object.value) is type(by_text.value)
        assert str(by_object.value) == str(by_text.value)


def test_a_text_subclass_is_a_path(td, two_pages, path_of):
    path = type("Path", (str,), {})(path_of(two_pages))
    doc = td.Document(path)
    assert doc.page_count == 2 and doc.metadata["hash"] == sha256(two_pages)


def test_text_is_read_only(td):
    doc = td.Document(None)
    with pytest.raises(AttributeError):
        doc.text = "x"
    assert doc.text == ""
