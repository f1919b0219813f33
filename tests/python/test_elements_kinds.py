import pymupdf
import pytest


def make_lines(td, text, font="Helvetica-Bold", color=0):
    chars = []
    for i, c in enumerate(text):
        ch = td.Char(c, i * 5, 0, i * 5 + 5, 10)
        ch.font = font
        ch.color = color
        chars.append(ch)
    return [td.TextLine([td.Box(chars)])]


@pytest.mark.parametrize(
    "text, level",
    [("1 Scope", 1), ("1.2.3 Scope", 3), ("2.1. Methods", 2), ("1.10 Results", 2),
     ("1..2 x", 3), ("Appendix 1.2", 1), ("...", 1), ("", 1),
     (" 1.2 Scope", 2),  # surrounding white space does not hide the number
     (".".join(["1"] * 10) + " x", 10), ("１.２ 概述", 2)],
)
def test_title_level(td, text, level):
    title = td.Title(None, make_lines(td, text) if text else [])
    assert title.level == level and isinstance(title.level, int)


def test_level_is_not_recomputed(td):
    title = td.Title(None, make_lines(td, "1.2 Scope"))
    title.lines[0].boxs.clear()
    title.layout()
    assert title.level == 2


@pytest.mark.parametrize(
    "text, kind, level",
    [("1 Scope", "Title", 1), ("1.2.3 Scope", "Title", 3), ("2.1. Methods", "Title", 2),
     ("1.10 Results", "Title", 2), ("12 Scope", "Paragraph", None),
     ("10.1 Scope", "Paragraph", None), ("1.Scope", "Paragraph", None),
     ("1.2.3", "Paragraph", None), ("1、概述", "Paragraph", None), ("１ 概述", "Title", 1),
     ("1\u3000概述", "Title", 1), ("  1.2 Scope  ", "Title", 2), ("1 \nx", "Paragraph", None)],
)
def test_title_test_on_bold_text(td, text, kind, level):
    lines = make_lines(td, text)
    got = td.Paragraph.load_paragraph(None, lines, 0, 0, 100, 10)
    assert type(got).__name__ == kind
    if level is not None:
        assert got.level == level and got.lines is lines


@pytest.mark.parametrize(
    "font, color, kind",
    [("Helvetica", 0, "Paragraph"), ("Helvetica-Bold", 0, "Title"), ("Arial,Bold", 0, "Title"),
     ("Helvetica-bold", 0, "Paragraph"), (None, 0, "Paragraph"), (None, 0x0000FF, "Title"),
     ("Helvetica", 0xFF0000, "Title")],
)
def test_title_test_needs_bold_or_colour(td, font, color, kind):
    got = td.Paragraph.load_paragraph(None, make_lines(td, "1 Scope", font, color), 0, 0, 99, 9)
    assert type(got).__name__ == kind


def test_one_marked_character_is_enough(td):
    lines = make_lines(td, "1 Scope", font="Helvetica")
    lines[0].chars[-1].font = "Times-Bold"
    assert type(td.Paragraph.load_paragraph(None, lines)) is td.Title


@pytest.mark.parametrize("length, kind", [(39, "Title"), (40, "Paragraph")])
def test_title_test_length_limit(td, length, kind):
    text = ("1 " + "x" * 60)[:length]
    got = td.Paragraph.load_paragraph(None, make_lines(td, text), 0, 0, 99, 9)
    assert type(got).__name__ == kind


@pytest.mark.parametrize("length", [39, 40, 60])
def test_load_paragraph_reads_the_text_whatever_its_length(td, length):
    # A character whose value is no text fails the text read, on long paragraphs as well.
    lines = make_lines(td, ("1 " + "x" * 60)[:length])
    lines[0].chars[-1].str = None
    with pytest.raises(TypeError):
        td.Paragraph.load_paragraph(None, lines, 0, 0, 99, 9)


@pytest.mark.parametrize("coords, rect", [((1, 2, 3, 4), (1.0, 2.0, 3.0, 4.0)),
                                          ((1, 2), (0, 0, 0, 0))])
def test_load_paragraph_without_lines(td, coords, rect):
    for lines in (None, []):
        p = td.Paragraph.load_paragraph(None, lines, *coords)
        assert type(p) is td.Paragraph and p.lines == [] and p.text == ""
        assert (p.x, p.y, p.r, p.b) == rect


def test_load_paragraph_defaults_and_checks(td):
    assert type(td.Paragraph.load_paragraph()) is td.Paragraph
    with pytest.raises(TypeError, match="Argument 'lines' has incorrect type"):
        td.Paragraph.load_paragraph(None, ())


def test_load_paragraph_builds_called_class_and_keeps_lines(td):
    class Para(td.Paragraph):
        pass

    lines = make_lines(td, "plain text", font="Helvetica")
    chars = list(lines[0].chars)
    got = Para.load_paragraph("pg", lines, 0, 0, 50, 10)
    assert type(got) is Para and got.page == "pg" and got.lines is lines
    assert lines[0].chars == chars
    title = Para.load_paragraph("pg", make_lines(td, "1 Scope"), 0, 0, 50, 10)
    assert type(title) is td.Title and title.page == "pg"
    assert (title.x, title.y, title.r, title.b) == (0.0, 0.0, 50.0, 10.0)


def test_kinds_are_siblings(td):
    title = td.Title(None, [])
    assert isinstance(title, td.BaseElement) and not isinstance(title, td.Paragraph)
    for name in ["Title", "Paragraph", "Header", "Footer", "Catelog", "Graph"]:
        assert getattr(td, name).__bases__ == (td.BaseElement,)


@pytest.mark.parametrize(
    "kind, text, level",
    [("title", "3.4 Results", 2), ("header", "Running head", None), ("footer", "page 3", None),
     ("catelog", "1 Intro ..... 3", None), ("paragraph", "正文", None)],
)
def test_records_round_trip(td, kind, text, level):
    cls = getattr(td, kind.capitalize())
    rec = {"x": 1, "y": 2, "r": 30, "b": 40, "str": text, "type": kind}
    element = cls.load(td.Dict(rec))
    assert type(element) is cls and element.text == text and element.json() == rec
    if level is not None:
        assert element.level == level and "level" not in element.json()


def test_titles_from_a_pdf_page(td):
    doc = pymupdf.open()
    pdf_page = doc.new_page()
    pdf_page.insert_text((72, 100), "2.1 Bold heading", fontname="hebo", fontsize=12)
    pdf_page.insert_text((72, 130), "3 红色标题", fontname="china-s", fontsize=11, color=(1, 0, 0))
    pdf_page.insert_text((72, 160), "4 plain black", fontsize=11)
    page = td.Page(doc, 0, 0, 0, 595, 842)
    e = td.Paragraph(page, [], 50, 80, 400, 170)
    e.layout()
    kinds = [td.Paragraph.load_paragraph(page, [line], line.x, line.y, line.r, line.b)
             for line in e.lines]
    assert [type(k).__name__ for k in kinds] == ["Title", "Title", "Paragraph"]
    assert [k.level for k in kinds[:2]] == [2, 1]
    doc.close()
