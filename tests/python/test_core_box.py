"""Box: construction, measures, order, equality, item access and geometry operations."""
import math

import pytest


def edges(box):
    """The edges with their kinds, so 1 and 1.0 are told apart."""
    return [(type(v).__name__, v) for v in (box.x, box.y, box.r, box.b)]


def ints(*values):
    return [("int", v) for v in values]


def floats(*values):
    return [("float", float(v)) for v in values]


@pytest.fixture
def chars(td):
    return [td.Char("a", 10.4, 5.5, 15, 15.2), td.Char("b", 12, 6, 20.6, 9)]


# ----------------------------------------------------------------------------- construction


@pytest.mark.parametrize(
    "args, expected",
    [
        ((), ints(0, 0, 0, 0)),
        ((1, 2, 3), ints(0, 0, 0, 0)),
        ((1, 2, 3, 4), floats(1, 2, 3, 4)),
        ((1, 2, 3, 4, 5), floats(1, 2, 3, 4)),
        (("1.5", 2, 3, 4), floats(1.5, 2, 3, 4)),
    ],
)
@pytest.mark.parametrize("chars_arg", [[], None])
def test_constructor_edges(td, args, expected, chars_arg):
    box = td.Box(chars_arg, *args)
    assert edges(box) == expected
    assert box.chars == [] and box.color == 0 and box.row_span == 1 and box.col_span == 1


def test_box_from_chars_rounds_outwards_to_integers(td, chars):
    box = td.Box(chars)
    assert edges(box) == ints(10, 5, 21, 16)
    assert box.width == 11 and type(box.width) is int
    assert box.center == (15.5, 10.5)
    assert box.chars is chars
    assert edges(td.Box(chars, 1, 2)) == ints(10, 5, 21, 16)
    assert edges(td.Box(chars, 0, 0, 1, 1)) == floats(0, 0, 1, 1)
    chars.append(td.Char("c"))
    assert box.text == "abc"


def test_empty_list_is_not_shared(td):
    given = []
    box = td.Box(given)
    assert box.chars is not given
    box.chars.append(1)
    assert given == []


@pytest.mark.parametrize(
    "chars_arg, args, error",
    [
        ((), (), TypeError),
        ("ab", (), TypeError),
        ([], ("x", 1, 2, 3), ValueError),
        ([], (None, 1, 2, 3), TypeError),
        ([object()], (), AttributeError),
    ],
)
def test_constructor_errors(td, chars_arg, args, error):
    with pytest.raises(error):
        td.Box(chars_arg, *args)


def test_constructor_argument_type_message_and_subclass_refused(td):
    class MyList(list):
        pass

    with pytest.raises(TypeError, match=r"^Argument 'chars' has incorrect type \(expected list, got tuple\)$"):
        td.Box(())
    with pytest.raises(TypeError, match=r"expected list, got MyList"):
        td.Box(MyList([td.Char("a")]))


def test_calling_conventions(td):
    assert edges(td.Box(chars=[])) == ints(0, 0, 0, 0)
    with pytest.raises(TypeError):
        td.Box([], x=1)
    with pytest.raises(TypeError):
        td.Box()
    with pytest.raises(TypeError):
        td.Box([], chars=[])
    box = td.Box([], 0, 0, 10, 10)
    with pytest.raises(TypeError):
        box.include_point(1)
    with pytest.raises(TypeError):
        box.include_point(1, 2, 3)
    with pytest.raises(TypeError):
        box.include_point(1, y=2, z=3)


# ----------------------------------------------------------------------------- measures


def test_inverted_box(td):
    box = td.Box([], 10, 0, 0, 20)
    assert box.width == 10.0 and box.height == 20.0
    assert abs(box) == -200.0
    assert box.rect == (10, 0, 0, 20)
    assert not box.is_line and bool(box)


def test_empty_box(td):
    box = td.Box([])
    assert (box.width, box.height, abs(box), box.text) == (0, 0, 0, "")
    assert box.rect == (0, 0, 0, 0) and box.center == (0.0, 0.0)
    assert box.is_line and not box


def test_width_height_setters(td):
    box = td.Box([], 2, 3, 4, 5)
    box.width = 5
    box.height = 1
    assert edges(box) == floats(2, 3, 7, 4)
    int_box = td.Box([td.Char("a", 0, 0, 1, 1)])
    int_box.width = 3
    assert edges(int_box) == [("int", 0), ("int", 0), ("float", 3.0), ("int", 1)]
    with pytest.raises(TypeError):
        box.height = "tall"
    assert edges(box) == floats(2, 3, 7, 4)


@pytest.mark.parametrize(
    "rect, expected",
    [
        ((0.5, 1.5, 2.5, 3.5), (0, 1, 3, 4)),
        ((-0.5, -1.0, -0.5, 3.0), (-1, -1, 0, 3)),
        ((3, 3, 3, 3), (3, 3, 3, 3)),
        ((0, -1e20, 1e20, 0.5), (0, -10**20, 10**20, 1)),
    ],
)
def test_rect_rounds_outwards(td, rect, expected):
    result = td.Box([], *rect).rect
    assert result == expected and all(type(v) is int for v in result)


def test_integer_edges_round_to_themselves_exactly(td):
    box = td.Box([], 0.5, 0, 1, 1)
    box.r = 2 ** 60 + 1  # beyond what a float holds exactly
    box.b = -(2 ** 60) - 1
    assert box.rect == (0, 0, 2 ** 60 + 1, -(2 ** 60) - 1)
    record = box.json()
    assert (record["r"], record["b"]) == (2 ** 60 + 1, -(2 ** 60) - 1)


@pytest.mark.parametrize("bad, error", [(math.inf, OverflowError), (math.nan, ValueError)])
def test_rect_and_record_of_non_finite_edges(td, bad, error):
    box = td.Box([], 0, 0, bad, 1)
    with pytest.raises(error):
        box.rect
    with pytest.raises(error):
        box.json()


@pytest.mark.parametrize(
    "cls, size, is_line",
    [
        ("Box", (100, 7.99), True),
        ("Box", (100, 8), False),
        ("Box", (5, 100), False),
        ("Table", (7.99, 100), True),
        ("Table", (8, 100), False),
        ("Line", (7.99, 100), True),
        ("Char", (100, 7), True),
    ],
)
def test_is_line(td, cls, size, is_line):
    # The kind test follows the class: each kind is built by its own constructor, whose
    # failure fails the test.
    box = make_kind(td, cls, size)
    assert type(box).__name__ == cls and (box.width, box.height) == size
    assert box.is_line is is_line
    assert bool(box) is (not is_line)
    assert box.__nonzero__() is (not is_line)


def make_kind(td, cls, size):
    if cls == "Box":
        return td.Box([], 0, 0, *size)
    if cls == "Char":
        return td.Char("x", 0, 0, *size)
    return getattr(td, cls)(None, [], 0, 0, *size)


# ----------------------------------------------------------------------------- order, equality


def test_order(td):
    a, b = td.Box([], 5, 0, 9, 9), td.Box([], 1, 1, 2, 2)
    assert a < b and not b < a and b > a
    same_top = [td.Box([], 3, 0, 4, 4), td.Box([], 1, 0, 2, 2)]
    assert sorted(same_top)[0].x == 1
    twins = [td.Box([], 1, 1, 5, 5), td.Box([], 1, 1, 9, 9)]
    assert not twins[0] < twins[1] and not twins[1] < twins[0]
    assert [b.r for b in sorted(twins)] == [5.0, 9.0]
    with pytest.raises(TypeError):
        a <= b
    with pytest.raises(AttributeError):
        a < 3


def test_equality_and_hash(td):
    a = td.Box([], 1, 2, 3, 4)
    b = td.Box([td.Char("q", 1, 2, 3, 4)])
    assert edges(b) == ints(1, 2, 3, 4)
    assert a == b and hash(a) == hash(b) and not a != b
    assert len({a, b}) == 1
    assert a != td.Box([], 1, 2, 3, 5)
    for other in (None, (1, 2, 3, 4), 5, "box"):
        with pytest.raises(AttributeError):
            a == other
        with pytest.raises(AttributeError):
            other == a


def test_list_search_uses_rectangles(td):
    boxes = [td.Box([], 0, 0, 1, 1), td.Box([], 1, 2, 3, 4), td.Box([], 1, 2, 3, 4)]
    probe = td.Box([], 1, 2, 3, 4)
    assert probe in boxes and boxes.index(probe) == 1 and boxes.count(probe) == 2


# ----------------------------------------------------------------------------- item access


def test_item_access_and_iteration(td):
    box = td.Box([], 1, 2, 3, 4)
    x, y, r, b = box
    assert (x, y, r, b) == (1.0, 2.0, 3.0, 4.0)
    assert tuple(box) == list(box) == [1.0, 2.0, 3.0, 4.0] or tuple(box) == (1.0, 2.0, 3.0, 4.0)
    assert box[-1] == 4.0 and box[1:3] == (2.0, 3.0) and box[0:2] == (1.0, 2.0)
    assert edges(td.Box([], *box)) == floats(1, 2, 3, 4)
    with pytest.raises(IndexError):
        box[4]
    with pytest.raises(TypeError):
        box["x"]
    with pytest.raises(TypeError):
        len(box)


# ----------------------------------------------------------------------------- containment


@pytest.mark.parametrize(
    "operand, inside",
    [
        ((0, 0), True),
        ((10, 10), True),
        ((10, 5), True),
        ((10.5, 5), False),
        ([2, 2, 8, 8], True),
        ([8, 2, 2, 8], False),
        ((0, 0, 10, 10), True),
        ((2, 2, 8, 99, 8), True),  # a point: only the first two items count
        (10, True),
        (5, False),
        (10.0, True),
    ],
)
def test_contains(td, operand, inside):
    assert (operand in td.Box([], 0, 0, 10, 10)) is inside


def test_contains_boxes_and_errors(td):
    box = td.Box([], 0, 0, 10, 10)
    assert td.Box([], 0, 0, 10, 10) in box and box in box
    assert td.Box([], 2, 2, 11, 8) not in box
    assert td.Box([], 8, 2, 2, 8) not in box
    with pytest.raises(TypeError):
        None in box
    with pytest.raises(IndexError):
        (1,) in box


# ----------------------------------------------------------------------------- geometry


def test_intersection(td):
    a = td.Box([], 0, 0, 10, 10)
    touching = td.Box([], 10, 0, 20, 10)
    assert not a.is_intersect(touching)
    empty = a.intersect(touching)
    assert edges(empty) == ints(0, 0, 0, 0) and empty.chars == []
    low = a & td.Box([], 5, 5, 20, 20)
    assert edges(low) == floats(5, 5, 10, 10) and not low
    high = a & td.Box([], 2, 1, 20, 20)
    assert edges(high) == floats(2, 1, 10, 10) and high
    assert not a.is_intersect(td.Box([], 3, 3, 3, 8))


def test_include_point_and_box(td):
    box = td.Box([td.Char("a", 0, 0, 10, 10)])
    assert box.include_point(3, 4) is None
    assert edges(box) == ints(0, 0, 10, 10)
    zero = td.Box([])
    zero.include_point(5, 7)
    assert edges(zero) == [("int", 0), ("int", 0), ("float", 5.0), ("float", 7.0)]
    with pytest.raises(TypeError):
        zero.include_point("a", 1)
    a, b = td.Box([], 0, 0, 1, 1), td.Box([], -1, 2, 3, 4)
    result = a | b
    assert result is a and edges(a) == floats(-1, 0, 3, 4) and edges(b) == floats(-1, 2, 3, 4)
    a |= td.Box([], 0, 0, 9, 9)
    assert a is result and a.r == 9.0
    with pytest.raises(AttributeError):
        a | None


def test_operators_dispatch_by_name(td):
    calls = []

    class Spy(td.Box):
        def include_box(self, box):
            calls.append("include_box")
            return super().include_box(box)

        def intersect(self, b):
            calls.append("intersect")
            return super().intersect(b)

    s = Spy([], 0, 0, 10, 10)
    s | td.Box([], 1, 1, 2, 2)
    s & td.Box([], 1, 1, 2, 2)
    assert calls == ["include_box", "intersect"]


def test_arithmetic_results_and_sharing(td):
    c1, c2 = td.Char("a", 0, 0, 1, 1), td.Char("b", 1, 0, 2, 1)
    a = td.Box([c1], 1, 2, 3, 4)
    b = td.Box([c2], 0, 3, 5, 6)
    s = a + b
    assert type(s) is td.Box and edges(s) == floats(0, 2, 5, 6)
    assert s.chars == [c1, c2] if False else [ch.str for ch in s.chars] == ["a", "b"]
    s.chars.append(td.Char("z"))
    assert len(a.chars) == 1 and len(b.chars) == 1
    d = a - b
    assert edges(d) == floats(1, -1, 3, 1) and d.chars is a.chars
    assert edges(a * 2) == floats(2, 4, 6, 8) and (a * 2).chars is a.chars
    assert edges(a / 2) == floats(0.5, 1, 1.5, 2)
    assert edges(-a) == floats(-1, -2, -3, -4) and (-a).width == a.width
    assert +a is a
    empty = td.Box([], 1, 1, 2, 2)
    assert (empty - a).chars is not empty.chars
    moved = td.Char("q", 5, 5, 6, 6) - td.Box([], 1, 1, 2, 2)
    assert type(moved) is td.Box and moved.json()["type"] == "box"


@pytest.mark.parametrize(
    "expression, error",
    [
        (lambda a: 2 * a, TypeError),
        (lambda a: 2 + a, TypeError),
        (lambda a: a + 5, AttributeError),
        (lambda a: a - (1, 2), AttributeError),
        (lambda a: a / 0, ZeroDivisionError),
        (lambda a: a * "x", TypeError),
    ],
)
def test_arithmetic_errors(td, expression, error):
    with pytest.raises(error):
        expression(td.Box([], 1, 2, 3, 4))


def test_augmented_assignment_binds_new_box(td):
    a = original = td.Box([], 1, 1, 2, 2)
    a += td.Box([], 0, 0, 5, 5)
    assert a is not original and edges(original) == floats(1, 1, 2, 2)
    a /= 2
    assert edges(a) == floats(0, 0, 2.5, 2.5)


def test_edges_are_writable_numbers(td):
    import numpy as np

    box = td.Box([])
    box.x = 3
    box.y = 2.5
    box.r = np.int64(7)
    box.b = np.float32(1.5)
    assert edges(box) == [("int", 3), ("float", 2.5), ("int", 7), ("float", 1.5)]
    with pytest.raises(TypeError):
        box.x = "left"


# ----------------------------------------------------------------------------- memory


@pytest.mark.parametrize("cls", ["Box", "Char", "Sub"])
def test_reference_cycles_are_collected(td, cls):
    import gc
    import weakref

    class Sub(td.Box):
        pass

    make = {"Box": lambda: td.Box([]), "Char": lambda: td.Char("a"), "Sub": lambda: Sub([])}[cls]
    a, b = make(), make()
    a.chars.append(b)  # through the C++ field
    b.partner = a  # through the instance dictionary
    if cls == "Char":
        a.font = b  # through a field of the subclass
    refs = [weakref.ref(a), weakref.ref(b)]
    del a, b
    gc.collect()
    assert [r() for r in refs] == [None, None]


# ----------------------------------------------------------------------------- evaluation order


def test_intersection_reads_vertical_edges_only_when_needed(td):
    class Horizontal:
        x, r = 20, 30

    class Overlapping:
        x, r, y, b = 5, 30, 5, 30

    box = td.Box([], 0, 0, 10, 10)
    assert box.is_intersect(Horizontal()) is False
    assert box.is_intersect(Overlapping()) is True
    assert td.Box.__dict__["__and__"](box, Horizontal()).rect == (0, 0, 0, 0)


def test_containment_chains_stop_at_first_false_link(td):
    box = td.Box([], 0, 0, 10, 10)
    assert [-5, 0, None, 5] not in box
    with pytest.raises(TypeError):
        [5, 0, None, 5] in box


@pytest.mark.parametrize("operand", [(5, 5), [1, 1, 2, 2]])
def test_nan_edges_contain_nothing(td, operand):
    assert operand not in td.Box([], float("nan"), 0, 10, 10)
    assert td.Box([], 1, 1, 2, 2) not in td.Box([], 0, 0, float("nan"), 10)


def test_hash_of_nan_edge_is_stable(td):
    box = td.Box([], float("nan"), 0, 1, 1)
    assert hash(box) == hash(box) and box in {box}


SPAN = {"color": 0, "font": "F", "bbox": (0, 0, 9, 9), "chars": [{"c": "a", "bbox": (0, 0, 9, 9)}]}


@pytest.mark.parametrize("make", [
    lambda td: td.Box([]),
    lambda td: td.Box(None, 1, 2, 3, 4),
    lambda td: td.Char("a", 1, 2, 3, 4),
    lambda td: td.Box.load_span(SPAN).chars[0],  # a character of the span reader
    lambda td: -td.Box([], 1, 2, 3, 4),
])
def test_own_empty_chars_list_is_one_list_for_good(td, make):
    box, other = make(td), make(td)
    first = box.chars
    assert first == [] and box.chars is first and other.chars is not first
    first.append(td.Char("z"))
    assert box.chars is first and [c.str for c in box.chars] == ["z"] and other.chars == []


@pytest.mark.parametrize(
    "operation",
    [lambda a: a + a, lambda a: a - a, lambda a: a * 2, lambda a: a / 2, lambda a: -a],
)
@pytest.mark.parametrize("chars", [("t",), "ab"])
def test_new_boxes_check_their_chars(td, operation, chars):
    a = td.Box([], 0, 0, 1, 1)
    a.chars = chars
    with pytest.raises(TypeError, match="Argument 'chars' has incorrect type"):
        operation(a)


def test_argument_type_error_names_classes_plainly(td):
    with pytest.raises(TypeError, match=r"\(expected list, got Box\)$"):
        td.Box(td.Box([]))
    with pytest.raises(TypeError, match=r"^Argument 'value' has incorrect type \(expected str, got int\)$"):
        td.Char(5, "a", 2, 3, 4)
