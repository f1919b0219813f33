"""utils.get_text_boxs: the engine the module holds at call time, one call or two overlapping
halves, boxes of equal-width characters, whichever form the engine answers in."""
import numpy as np
import pytest

from ocr_pages import FORMS, OCRResult, answer_in


class FakeEngine:
    """Answers every call with `lines`, a list of (corners, text), in `form`, and records the
    images."""

    def __init__(self, lines=(), form="line list"):
        self.lines = list(lines)
        self.form = form
        self.images = []

    def ocr(self, image):
        self.images.append(image)
        return answer_in(self.form, [[corners, (text, 0.5)] for corners, text in self.lines])


def corners(x0, y0, x1, y1):
    return [[x0, y0], [x1, y0], [x1, y1], [x0, y1]]


@pytest.fixture(params=FORMS)
def engine(td, monkeypatch, request):
    fake = FakeEngine([(corners(10, 20, 70, 40), "abc")], request.param)
    monkeypatch.setattr(td, "ocr_engine", fake)
    return fake


def image(rows, cols=30):
    return np.zeros((rows, cols, 3), np.uint8)


def test_no_engine_no_boxes_whatever_the_argument(td, monkeypatch):
    monkeypatch.setattr(td, "ocr_engine", None)
    assert td.utils.get_text_boxs(image(50)) == []
    assert td.utils.get_text_boxs("not an image") == []


def test_the_engine_is_looked_up_at_every_call(td, monkeypatch):
    first, second = FakeEngine(), FakeEngine()
    monkeypatch.setattr(td, "ocr_engine", first)
    td.utils.get_text_boxs(image(10))
    monkeypatch.setattr(td, "ocr_engine", second)
    td.utils.get_text_boxs(image(10))
    assert len(first.images) == len(second.images) == 1


@pytest.mark.parametrize(
    "rows, halves",
    [
        (1000, [(0, 1000)]),
        (1001, [(0, 500), (495, 1001)]),
        (1003, [(0, 502), (497, 1003)]),
        (2526, [(0, 1263), (1258, 2526)]),
        (3000, [(0, 1500), (1495, 3000)]),
    ],
)
def test_tall_images_are_read_in_two_overlapping_halves(td, engine, rows, halves):
    img = image(rows)
    img[:, 0, 0] = np.arange(rows) % 251  # each row tells where it came from
    boxes = td.utils.get_text_boxs(img)
    assert [part.shape for part in engine.images] == [(b - a, 30, 3) for a, b in halves]
    for part, (a, b) in zip(engine.images, halves):
        assert np.shares_memory(part, img)  # the halves are views, not copies
        assert np.array_equal(part[:, 0, 0], np.arange(a, b) % 251)
    # Boxes of the lower half are moved down by its first row; x stays.
    assert [(box.x, box.y, box.r, box.b) for box in boxes] == [
        (10.0, 20.0 + a, 70.0, 40.0 + a) for a, _ in halves
    ]


def test_characters_share_the_width_equally(td, engine):
    engine.lines = [(corners(10, 20, 70, 40), " ab"), (corners(5, 0, 8, 9), "中")]
    first, second = td.utils.get_text_boxs(image(100))
    assert [c.str for c in first.chars] == [" ", "a", "b"]
    assert [(c.x, c.y, c.r, c.b) for c in first.chars] == [
        (10.0, 20.0, 30.0, 40.0), (30.0, 20.0, 50.0, 40.0), (50.0, 20.0, 70.0, 40.0)]
    assert [(c.x, c.r) for c in second.chars] == [(5.0, 8.0)]
    for box in (first, second):
        assert type(box) is td.Box and box.color == 0
        assert box.row_span == box.col_span == 1
        assert all(type(c) is td.Char and c.font is None and c.color == 0 for c in box.chars)
    assert isinstance(first.x, float) and first.text == " ab"


def test_blank_texts_give_no_box(td, engine):
    unreadable = [[0, 0], [1, 1]]  # no third corner
    engine.lines = [(unreadable, " \u3000\t"), (unreadable, ""), (corners(0, 0, 4, 4), "x")]
    assert [box.text for box in td.utils.get_text_boxs(image(10))] == ["x"]


def test_corners_are_taken_as_they_come(td, engine):
    engine.lines = [(corners(70, 40, 10, 20), "ab")]
    (box,) = td.utils.get_text_boxs(image(10))
    assert (box.x, box.y, box.r, box.b) == (70.0, 40.0, 10.0, 20.0)
    assert [(c.x, c.r) for c in box.chars] == [(70.0, 40.0), (40.0, 10.0)]


def test_boxes_keep_the_engines_order_and_repeats(td, engine):
    engine.lines = [(corners(50, 0, 60, 9), "b"), (corners(0, 0, 10, 9), "a")]
    boxes = td.utils.get_text_boxs(image(1200))
    assert [box.text for box in boxes] == ["b", "a", "b", "a"]


@pytest.mark.parametrize("engine", ["line list", "per-image lists"], indirect=True)
@pytest.mark.parametrize(
    "lines, error",
    [
        ([([[0, 0], [1, 0]], "ab")], ValueError),             # fewer than three corners
        ([([[0, 0, 0], [1, 0], [1, 1]], "ab")], ValueError),  # a corner that is no pair
        ([([[0, 0], [1, 0], ["a", 1]], "ab")], TypeError),
        ([(corners(0, 0, 1, 1), b"ab")], TypeError),          # a text that is no text
    ],
)
def test_malformed_entries_fail_the_whole_call(td, engine, lines, error):
    engine.lines = [(corners(0, 0, 5, 5), "ok")] + lines
    with pytest.raises(error):
        td.utils.get_text_boxs(image(10))


# A line spanning (100 ... 500, 150 ... 190) traced by an engine in polygon mode.
OCTAGON = [[100, 150], [300, 150], [500, 150], [500, 170], [500, 190], [300, 190], [100, 190],
           [100, 170]]


@pytest.mark.parametrize(
    "points, box",
    [
        (OCTAGON, (100, 150, 500, 190)),
        ([[100, 152], [300, 150], [498, 153], [500, 188], [102, 190]], (100, 150, 500, 190)),
        ([[500, 150], [300, 190], [100, 160]], (100, 150, 500, 190)),  # 3 corners, any order
    ],
    ids=["8 corners", "5 corners", "3 corners"],
)
def test_a_polygon_of_other_than_four_corners_gives_the_box_of_all_its_corners(td, engine, points,
                                                                               box):
    engine.lines = [(points, "abcd")]
    (found,) = td.utils.get_text_boxs(image(10))
    assert (found.x, found.y, found.r, found.b) == box
    assert [(c.x, c.y, c.r, c.b) for c in found.chars] == [
        (100.0 + 100 * k, 150.0, 200.0 + 100 * k, 190.0) for k in range(4)]


INF = float("inf")


@pytest.mark.parametrize("engine", ["line list", "per-image lists"], indirect=True)
@pytest.mark.parametrize(
    "points, error, message",
    [
        ([[0, 0], [1, 1]], ValueError, "OCR line 1 has 2 corner points, fewer than the 3 "),
        ([], ValueError, "OCR line 1 has 0 corner points"),
        (corners(0, 0, 10 ** 400, 5), ValueError, "must fit in a float, got int too large"),
        (corners(0, 0, float("nan"), 5), ValueError, "must be finite, got nan"),
        (corners(0, INF, 5, 5), ValueError, "must be finite, got inf"),
        (corners(-INF, 0, 5, 5), ValueError, "must be finite, got -inf"),
        (dict(enumerate(corners(0, 0, 5, 5))), TypeError,
         "the corner points of an OCR line must be a sequence, got dict"),
        ([[0, 0], {"x": 5, "y": 0}, [5, 5], [0, 5]], TypeError,
         r"an OCR corner point must be \(x, y\), got dict"),
        (corners(0, 0, "5", 5), TypeError, "an OCR corner coordinate must be a number, got str"),
    ],
    ids=["2 corners", "no corner", "integer beyond floats", "nan", "inf", "-inf",
         "corners in a mapping", "a corner as a mapping", "a coordinate as text"],
)
def test_unreadable_corners_are_type_or_value_errors_naming_what_is_wrong(td, engine, points,
                                                                          error, message):
    engine.lines = [(corners(0, 0, 5, 5), "ok"), (points, "ab"), (corners(0, 9, 5, 15), "ok")]
    with pytest.raises(error, match=message):
        td.utils.get_text_boxs(image(10))


@pytest.mark.parametrize(
    "result, error, message",
    [
        (OCRResult(rec_texts={0: "ab"}, rec_polys=[np.zeros((4, 2))]), TypeError,
         'an OCR result\'s "rec_texts" must be a sequence, got dict'),
        (OCRResult(rec_texts=["ab"], rec_polys={0: np.zeros((4, 2))}), TypeError,
         'an OCR result\'s "rec_polys" must be a sequence, got dict'),
        (OCRResult(rec_texts=["ok", "ab"], rec_polys=[np.zeros((4, 2)), np.zeros((1, 2))]),
         ValueError, "OCR line 1 has 1 corner points"),
        (OCRResult(rec_texts=["ab"], rec_polys=[np.array(corners(0, 0, 10 ** 400, 5))]),
         ValueError, "must fit in a float"),
        (OCRResult(rec_texts=["ab"], rec_polys=[np.array(corners(0, 0, np.nan, 5))]),
         ValueError, "must be finite, got nan"),
    ],
    ids=["texts in a mapping", "polygons in a mapping", "1 corner", "integer beyond floats",
         "nan"],
)
def test_unreadable_results_are_type_or_value_errors_naming_what_is_wrong(td, monkeypatch, result,
                                                                          error, message):
    class Unreadable:
        def ocr(self, image):
            return [result]

    monkeypatch.setattr(td, "ocr_engine", Unreadable())
    with pytest.raises(error, match=message):
        td.utils.get_text_boxs(image(10))


def box_tuples(boxes):
    return [(b.x, b.y, b.r, b.b, b.text, [(c.x, c.y, c.r, c.b) for c in b.chars]) for b in boxes]


def test_every_form_gives_the_same_boxes_whole_and_in_halves(td, monkeypatch):
    lines = [(corners(5, 3, 95, 21), "第一行"), (corners(5, 30, 60, 48), " ab"),
             (corners(7, 60, 9, 70), "\t")]
    found = {}
    for form in FORMS:
        monkeypatch.setattr(td, "ocr_engine", FakeEngine(lines, form))
        found[form] = [box_tuples(td.utils.get_text_boxs(image(rows))) for rows in (100, 1001)]
    assert found["per-image lists"] == found["per-image results"] == found["line list"]
    whole, halves = found["line list"]
    assert [b[4] for b in whole] == ["第一行", " ab"] and len(halves) == 4


@pytest.mark.parametrize(
    "answer",
    [
        [],
        [None],
        [[]],
        [OCRResult(rec_texts=[], rec_scores=[], rec_polys=[], rec_boxes=np.zeros((0, 4)))],
        [OCRResult(rec_texts=[], rec_polys=np.zeros((0, 4, 2), np.int16))],
    ],
    ids=["empty line list", "None for the image", "empty list for the image",
         "result without lines", "result with empty arrays"],
)
def test_a_blank_image_gives_no_box_in_every_form(td, monkeypatch, answer):
    calls = []

    class Blank:
        def ocr(self, image):
            calls.append(image.shape)
            return answer

    monkeypatch.setattr(td, "ocr_engine", Blank())
    assert td.utils.get_text_boxs(image(1200)) == []
    assert calls == [(600, 30, 3), (605, 30, 3)]


@pytest.mark.parametrize("form", FORMS)
@pytest.mark.parametrize("dtype", [np.int16, np.int32, np.float32, np.float64])
def test_numpy_corner_points_read_as_numbers(td, monkeypatch, form, dtype):
    points = np.array(corners(10, 20, 70, 40), dtype)

    class Numpy:
        def ocr(self, image):
            return answer_in(form, [[points, ("ab", np.float32(0.9))], [points[::-1], ("c", 0.5)]])

    monkeypatch.setattr(td, "ocr_engine", Numpy())
    first, second = td.utils.get_text_boxs(image(10))
    assert (first.x, first.y, first.r, first.b) == (10.0, 20.0, 70.0, 40.0)
    assert [(c.x, c.r) for c in first.chars] == [(10.0, 40.0), (40.0, 70.0)]
    assert (second.x, second.y, second.r, second.b) == (10.0, 40.0, 70.0, 20.0)
    assert all(type(v) is float for v in (first.x, first.y, first.r, first.b))


@pytest.mark.parametrize("container", [tuple, iter], ids=["tuple", "iterator"])
def test_answers_need_not_be_lists(td, monkeypatch, container):
    class Other:
        def ocr(self, image):
            return container(answer_in("per-image lists", [[corners(0, 0, 9, 9), ("ab", 1.0)]]))

    monkeypatch.setattr(td, "ocr_engine", Other())
    assert [b.text for b in td.utils.get_text_boxs(image(10))] == ["ab"]


SECRET = "do not print the answer"


class LooksLikeAResult:
    """Indexes by key like a result mapping, without being a mapping."""

    def __getitem__(self, key):
        return {"rec_texts": [SECRET], "rec_polys": [corners(0, 0, 1, 1)]}[key]

    def keys(self):
        return ["rec_texts", "rec_polys"]

    def __len__(self):
        return 2


@pytest.mark.parametrize(
    "answer, named",
    [
        (None, "NoneType"),
        (7, "int"),
        (SECRET, "str"),
        (SECRET.encode(), "bytes"),
        ({"rec_texts": [SECRET], "rec_polys": [corners(0, 0, 1, 1)]}, "dict"),
        ([7, SECRET], "list of int"),
        ((SECRET,), "tuple of str"),
        ([[corners(0, 0, 1, 1), SECRET, 0.9]], "list of list"),  # text and score not paired
        ([None, SECRET], "list of str"),  # per image: None or a list of lines
        ([{"rec_texts": [SECRET]}], "list of dict without"),
        ([OCRResult(rec_texts=[], rec_polys=[]), [SECRET]], "list of list after a mapping"),
        ([LooksLikeAResult()], "list of LooksLikeAResult"),
    ],
)
def test_an_answer_in_no_known_form_is_a_type_error_naming_its_type(td, monkeypatch, answer,
                                                                    named):
    class Odd:
        def ocr(self, image):
            return answer

    monkeypatch.setattr(td, "ocr_engine", Odd())
    with pytest.raises(TypeError, match="answered with an? " + named) as caught:
        td.utils.get_text_boxs(image(10))
    assert SECRET not in str(caught.value) and "answer forms" in str(caught.value)


@pytest.mark.parametrize(
    "result, error",
    [
        (OCRResult(rec_texts=[b"ab"], rec_polys=[np.zeros((4, 2))]), TypeError),
        (OCRResult(rec_texts=["ab", "c"], rec_polys=[np.zeros((4, 2))]), ValueError),
        (OCRResult(rec_texts=["ab"], rec_polys=[np.zeros((2, 2))]), ValueError),
        (OCRResult(rec_texts=["ab"], rec_polys=[np.zeros((4, 3))]), ValueError),
    ],
    ids=["text that is no text", "fewer polygons than texts", "two corners", "3-D corners"],
)
def test_malformed_results_fail_the_whole_call(td, monkeypatch, result, error):
    class Malformed:
        def ocr(self, image):
            return [result]

    monkeypatch.setattr(td, "ocr_engine", Malformed())
    with pytest.raises(error):
        td.utils.get_text_boxs(image(10))


def test_a_page_straightened_by_the_engine_is_refused(td, monkeypatch):
    # Its corners would be in the turned or unwarped page, not in the image passed.
    class Straightening:
        def ocr(self, image):
            return [OCRResult(rec_texts=["ab"], rec_polys=[np.zeros((4, 2))],
                              model_settings={"use_doc_preprocessor": True})]

    monkeypatch.setattr(td, "ocr_engine", Straightening())
    with pytest.raises(ValueError, match="use_doc_orientation_classify=False"):
        td.utils.get_text_boxs(image(10))


def test_images_need_three_axes_when_there_is_an_engine(td, engine):
    with pytest.raises(ValueError, match="shape"):
        td.utils.get_text_boxs(np.zeros((10, 10), np.uint8))


def test_engine_errors_pass_through(td, monkeypatch):
    class Broken:
        def ocr(self, image):
            raise RuntimeError("model missing")

    monkeypatch.setattr(td, "ocr_engine", Broken())
    with pytest.raises(RuntimeError, match="model missing"):
        td.utils.get_text_boxs(image(10))


def test_utils_declares_the_image_operations_last(td):
    names = [n for n in vars(td.utils) if not n.startswith("_")]
    assert names == ["get_sections", "get_middles", "find_x_middles", "find_y_bottoms",
                     "find_y_middles", "find_middles", "get_text_boxs", "find_img"]
    assert isinstance(vars(td.utils)["get_text_boxs"], staticmethod)
