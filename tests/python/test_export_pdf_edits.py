import pymupdf
import pytest

import pdfs


@pytest.fixture
def doc(td):
    return td.Document(pdfs.pages_pdf([(595, 842), (300, 200)]))


@pytest.fixture
def base_calls(monkeypatch):
    """Replaces the library's own document operations by recorders."""
    calls = []

    def install(name, result="result"):
        def record(self, *args, **kwargs):
            calls.append((name, args, kwargs))
            return result

        monkeypatch.setattr(pymupdf.Document, name, record)

    return calls, install


# --- document-level operations -----------------------------------------------------------

@pytest.mark.parametrize(
    "call, base, forwarded, returns",
    [(lambda d: d.save("out.pdf"), "save",
      (("out.pdf",), {"garbage": 0, "deflate": 0, "clean": 0}), None),
     (lambda d: d.save("out.pdf", 4, True, True), "save",
      (("out.pdf",), {"garbage": 4, "deflate": True, "clean": True}), None),
     (lambda d: d.save("o.pdf", clean=1, incremental=True), "save",
      (("o.pdf",), {"garbage": 0, "deflate": 0, "clean": 1, "incremental": True}), None),
     (lambda d: d.getToC(), "get_toc", ((), {}), "result"),
     (lambda d: d.setToC([[1, "A", 1]]), "set_toc", ((), {"toc": [[1, "A", 1]]}), None),
     (lambda d: d.PDFCatalog(), "pdf_catalog", ((), {}), "result"),
     (lambda d: d.newPage(), "new_page", ((), {"pno": -1, "width": 595, "height": 842}),
      "result"),
     (lambda d: d.newPage(width=300, height=200), "new_page",
      ((), {"pno": -1, "width": 300, "height": 200}), "result"),
     (lambda d: d.newPage(0, 10, 20), "new_page", ((), {"pno": 0, "width": 10, "height": 20}),
      "result"),
     (lambda d: d.insertPDF("SRC"), "insert_pdf", (("SRC",), {"from_page": -1}), None),
     (lambda d: d.insertPDF(doc="SRC", from_page=3), "insert_pdf",
      (("SRC",), {"from_page": 3}), None)],
    ids=["save", "save positional", "save more options", "getToC", "setToC", "PDFCatalog",
         "newPage", "newPage size", "newPage positional", "insertPDF", "insertPDF keywords"])
def test_operations_forward_by_keyword(doc, base_calls, call, base, forwarded, returns):
    calls, install = base_calls
    install(base)
    assert call(doc) == returns
    assert calls == [(base, *forwarded)]


@pytest.mark.parametrize("call", [lambda d: d.getToC(1), lambda d: d.setToC(),
                                  lambda d: d.newPage(pno=0, rotate=90),
                                  lambda d: d.insertPDF(), lambda d: d.save()])
def test_operations_take_their_own_parameters_only(doc, call):
    with pytest.raises(TypeError):
        call(doc)


def test_table_of_contents_and_catalog(doc):
    toc = [[1, "First", 1], [2, "Second", 2]]
    assert doc.setToC(toc) is None
    assert doc.getToC() == toc
    assert doc.PDFCatalog() == pymupdf.Document.pdf_catalog(doc) > 0


@pytest.mark.parametrize("pageless", [lambda td: td.Document(None),
                                      lambda td: td.Document.load({"metadata": {}, "pages": []})],
                         ids=["new empty PDF", "rebuilt from its record"])
def test_table_of_contents_needs_pages(td, base_calls, pageless):
    """Entries on a PDF without pages are refused before the library's set_toc, which never
    returns there (replaced by a recorder here, so that a regression fails instead of hanging);
    an empty table of contents still goes through."""
    calls, install = base_calls
    install("set_toc")
    doc = pageless(td)
    with pytest.raises(ValueError, match="no pages"):
        doc.setToC([[1, "A", 1]])
    assert calls == []
    assert doc.setToC([]) is None
    assert calls == [("set_toc", (), {"toc": []})]


def test_new_pages_and_inserted_documents(td, doc):
    page = doc.newPage()
    assert isinstance(page, pymupdf.Page) and page.number == 2
    assert page.rect == pymupdf.Rect(0, 0, 595, 842)
    assert doc.newPage(0, 100, 50).rect == pymupdf.Rect(0, 0, 100, 50)
    assert doc[0].rect.width == 100
    other = pymupdf.open(stream=pdfs.pages_pdf([(10, 10), (20, 20), (30, 30)]))
    assert doc.insertPDF(other, 1) is None
    assert [p.rect.width for p in doc] == [100, 595, 300, 595, 20, 30]
    assert doc.pages == []


def test_save_writes_the_pdf_and_the_librarys_writers_still_work(td, doc, tmp_path):
    doc.newPage(width=50, height=60)
    path = tmp_path / "saved.pdf"
    assert doc.save(str(path), garbage=3, deflate=True) is None
    assert pymupdf.open(path).page_count == 3
    # tobytes, write and ez_save call save with their own full sets of options.
    assert td.Document(doc.tobytes()).page_count == 3
    assert td.Document(doc.write(garbage=1)).page_count == 3
    doc.ez_save(str(tmp_path / "ez.pdf"))
    assert pymupdf.open(tmp_path / "ez.pdf").page_count == 3


# --- hidden text -------------------------------------------------------------------------

def first_stream(doc, number=0):
    return doc.xref_stream(doc[number].get_contents()[0])


def test_remove_hidden_drops_the_invisible_text_only(td):
    doc = td.Document(pdfs.hidden_text_pdf())
    assert "Hidden layer" in doc[0].get_text()
    assert doc.remove_hidden() is None
    assert first_stream(doc) == pdfs.HIDDEN_LAYER_REMOVED
    assert doc[0].get_text() == "Visible words\n"
    assert doc[1].get_contents() == []  # a page without content is passed over
    doc.remove_hidden()  # nothing hidden is left: nothing more changes
    assert first_stream(doc) == pdfs.HIDDEN_LAYER_REMOVED
    assert doc.pages == []


def test_remove_hidden_survives_the_save(td, tmp_path):
    doc = td.Document(pdfs.hidden_text_pdf())
    doc.remove_hidden()
    doc.save(str(tmp_path / "clean.pdf"))
    assert pymupdf.open(tmp_path / "clean.pdf")[0].get_text() == "Visible words\n"


def test_content_without_a_mode_3_line_stays_byte_identical(td):
    pdf = pymupdf.open()
    page = pdf.new_page()
    # The library writes its mode 3 operator inside a line of other operators: not matched.
    page.insert_text((72, 72), "in line", render_mode=3)
    doc = td.Document(pdfs.to_bytes(pdf))
    before = [doc.xref_stream(x) for x in doc[0].get_contents()]
    doc.remove_hidden()
    assert [doc.xref_stream(x) for x in doc[0].get_contents()] == before


def test_only_the_first_content_stream_is_filtered(td):
    pdf = pymupdf.open(stream=pdfs.hidden_text_pdf())
    page = pdf[0]
    second = pdf.get_new_xref()
    pdf.update_object(second, "<<>>")
    pdf.update_stream(second, b"BT\n/helv 12 Tf\n3 Tr\n1 0 0 1 20 60 Tm\n(Second) Tj\nET\n")
    pdf.xref_set_key(page.xref, "Contents", f"[{page.get_contents()[0]} 0 R {second} 0 R]")
    doc = td.Document(pdfs.to_bytes(pdf))
    doc.remove_hidden()
    assert "Second" in doc[0].get_text() and "Hidden layer" not in doc[0].get_text()


# --- layout outlines ---------------------------------------------------------------------

def outlines(path, number=0):
    """(rect, colour, width) of every stroked path on a page of the written file."""
    with pymupdf.open(path) as out:
        return [(d["rect"], d["color"], d["width"]) for d in out[number].get_drawings()]


YELLOW, RED = (1.0, 1.0, 0.0), (1.0, 0.0, 0.0)


def blocks_of(page):
    """The library's text and image blocks with the colour of their outline."""
    flags = pymupdf.TEXTFLAGS_BLOCKS | pymupdf.TEXT_PRESERVE_IMAGES
    return [(pymupdf.Rect(b[:4]), RED if b[-1] == 1 else YELLOW)
            for b in page.get_text_blocks(flags=flags)]


def near(a, b):
    return all(abs(p - q) < 0.01 for p, q in zip(a, b))


@pytest.mark.parametrize("source", [pdfs.layout_pdf, pdfs.cropped_pdf],
                         ids=["plain", "offset crop box"])
def test_save_layout_outlines_the_librarys_blocks(td, tmp_path, source):
    doc = td.Document(source())
    expected = []
    for page in doc:
        drawings = page.get_drawings()
        marks = [pymupdf.Rect(d["rect"]).irect for d in drawings]
        marks += [r.irect for img in page.get_images() for r in page.get_image_rects(img[0])]
        expected.append((len(drawings), page.rect, blocks_of(page), marks))
    path = str(tmp_path / "layout.pdf")
    assert doc.save_layout(path) is None
    for number, (drawn_before, page_rect, blocks, marks) in enumerate(expected):
        found = outlines(path, number)[drawn_before:]
        assert near(found[0][0], page_rect)  # the page outline first
        block_outlines = found[1:1 + len(blocks)]
        assert len(block_outlines) == len(blocks)
        for (rect, colour, width), (want, want_colour) in zip(block_outlines, blocks):
            assert near(rect, want) and colour == want_colour and width == 2
        mark_outlines = found[1 + len(blocks):]
        assert [(pymupdf.Rect(r).irect, c, w) for r, c, w in mark_outlines] == [
            (m, RED, 2) for m in marks]
    assert RED in [c for _, c in blocks_of(doc[0]) + blocks_of(doc[-1])]  # a picture's block


def test_save_layout_goes_through_the_documents_save(td, tmp_path):
    saved = []

    class Recorded(td.Document):
        def save(self, *args, **kwargs):
            saved.append((args, kwargs))

    doc = Recorded(pdfs.pages_pdf([(200, 100)]))
    doc.save_layout("layout.pdf")
    assert saved == [(("layout.pdf",), {"garbage": 4, "deflate": True, "clean": True})]
    assert doc[0].get_drawings()  # the outlines stay in the open document


def test_save_layout_writes_a_complete_new_file(td, tmp_path):
    doc = td.Document(pdfs.layout_pdf())
    path = tmp_path / "layout.pdf"
    doc.save_layout(str(path))
    data = path.read_bytes()
    assert data.startswith(b"%PDF") and data.count(b"%%EOF") == 1
    assert pymupdf.open(path).page_count == 2


def test_save_layout_checks_the_path_before_drawing(td):
    doc = td.Document(pdfs.layout_pdf())
    before = len(doc[0].get_drawings())
    with pytest.raises(TypeError, match="layout_path"):
        doc.save_layout(b"layout.pdf")
    assert len(doc[0].get_drawings()) == before


def test_save_layout_on_a_rotated_page_outlines_the_page(td, tmp_path):
    pdf = pymupdf.open(stream=pdfs.pages_pdf([(300, 400)]))
    pdf[0].set_rotation(90)
    doc = td.Document(pdfs.to_bytes(pdf))
    path = str(tmp_path / "rotated.pdf")
    doc.save_layout(path)
    # Shapes draw in the unrotated frame: the outline covers the page, not its turned size.
    assert near(outlines(path)[0][0], (0, 0, 300, 400))


def test_save_layout_finishes_every_outline_on_its_own(td, tmp_path, shape_calls):
    doc = td.Document(pdfs.layout_pdf())
    expected = []
    for page in doc:
        marks = len(page.get_drawings()) + sum(len(page.get_image_rects(img[0]))
                                               for img in page.get_images())
        expected.append({"color": None, "fill": None})  # the page: the library's own width
        expected += [{"width": 2, "color": colour, "fill": None} for _, colour in blocks_of(page)]
        expected += [{"width": 2, "color": (1, 0, 0), "fill": None}] * marks
    assert (1, 0, 0) in [e["color"] for e in expected[1:]]
    shape_calls.clear()
    doc.save_layout(str(tmp_path / "layout.pdf"))
    finished = [kwargs for name, _, kwargs in shape_calls if name == "finish"]
    assert finished == expected
    assert [name for name, _, _ in shape_calls].count("commit") == doc.page_count
    assert shape_calls[-1][0] == "commit"
