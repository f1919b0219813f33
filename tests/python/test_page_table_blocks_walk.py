"""Page.deal_no_line against a plain numpy statement of the table-block walk, over seeded random
columns: the same tables asked for (rectangles and the ruling raster as each table finds it),
the same separators and the same resulting column."""
import math
import random

import numpy as np
import pytest

SIZE = 300


def cells(e):
    return math.floor(e.x), math.floor(e.y), math.ceil(e.r), math.ceil(e.b)


def rows(a, b):
    """Rows or columns a to b - 1 of a raster, cut to it (a start above the edge stays there)."""
    return slice(max(a, 0), max(b, 0))


def gaps(band):
    """The middles of the blank stretches between the runs of text columns of a band."""
    shadow = band.sum(axis=0)
    if len(shadow) == 0:
        return []
    ink = np.where(shadow > min(10, max(2, shadow.max() / 10)))[0]
    runs = np.split(ink, np.where(np.diff(ink) > 3)[0] + 1) if len(ink) else [ink]
    return [(runs[i][-1] + runs[i + 1][0]) // 2 for i in range(len(runs) - 1)]


def walk(td, page, column, ruling, asked):
    text = np.zeros(page.grid.shape, np.int64)
    for e in column:
        if not e.is_line:
            for line in e.lines:
                for piece in line.boxs:
                    x, y, r, b = cells(piece)
                    text[rows(y, b + 1), rows(x, r + 1)] = 1
    made, absorbed = [], []

    def close(final, left, top, right, bottom, separators):
        for k in separators:
            if final:
                ruling[rows(top, bottom), rows(k, k + 3)] = 1
            else:
                ruling[rows(top, bottom + 1), rows(k - 1, k + 2)] = 1
        x, y, r, b = max(left, 0), max(top, 0), right + 3, bottom + 3 if final else bottom
        asked.append((x, y, r, b, ruling.copy()))
        # An element one block took is not offered to the next.
        offered = [i for i in range(len(column)) if i not in absorbed]
        t, taken = td.Table.load_from_metas(page, [column[i] for i in offered],
                                            ruling[y:max(b, y), x:max(r, x)], x, y, r, b)
        made.append(t)
        absorbed.extend(offered[i] for i in taken)

    pre_cols, left, right, block_gaps, last_gaps = 0, page.grid.shape[1], 0, [], []
    top = bottom = cells(column[0])[1]
    for e in column:
        x, y, r, b = cells(e)
        if e.is_line:
            bottom = y
            continue
        last_gaps = gaps(text[rows(top, b - 2)])
        own = len(gaps(text[rows(min(y, bottom) + 2, b - 2)]))
        ruled = isinstance(e, td.Table)
        if ruled:
            own = e.cols - 1
        if pre_cols > 0 and not ruled and own == len(last_gaps) and (
                pre_cols == own or pre_cols < len(last_gaps)):
            top, left, right, block_gaps = min(top, y), min(left, x), max(right, r), last_gaps
        elif pre_cols > 0:
            close(False, left, top, right, bottom, block_gaps)
            block_gaps, left, top, right = [], x, y, r
        elif own > 0:
            left, top, right = x, y, r
        else:
            top = y
        pre_cols, bottom = own, b
        if ruled:
            top = bottom = b
            pre_cols = 0
    # Only a block still running is closed at the end.
    if pre_cols > 0 and top != bottom:
        close(True, left, top, right, bottom, last_gaps)
    for k in sorted(set(absorbed), reverse=True):
        del column[k]
    column.extend(made)
    column.sort(key=lambda e: (e.y, e.x))
    return column


def random_column(td, page, rng):
    """Rows of text pieces in a few column runs, some runs left out, ruled tables and lines."""
    xs = sorted(rng.sample(range(0, 280, 10), 2 * rng.choice([1, 2, 3, 4])))
    runs = list(zip(xs[::2], xs[1::2]))
    out, y = [], rng.randint(0, 30)
    for _ in range(rng.randint(1, 9)):
        height = rng.choice([3, 6, 8, 9, 12, 20])
        if rng.random() < 0.15:
            table = td.Table(page, [], rng.randint(0, 100), y, rng.randint(100, 290), y + height)
            table.cols = rng.randint(0, 4)
            out.append(table)
        else:
            kept = sorted(rng.sample(runs, rng.randint(1, len(runs)))) if rng.random() < .3 else runs
            pieces = [td.Box([td.Char("w", a, y, b, y + height)], a + rng.choice([0, 0.5]), y, b,
                             y + height) for a, b in kept]
            line = td.TextLine(pieces, kept[0][0], y, kept[-1][1], y + height)
            kind = td.Graph if rng.random() < 0.08 else td.Paragraph
            out.append(kind(page, [line], kept[0][0] - rng.choice([0, 3]), y, kept[-1][1],
                            y + height))
        y += height + rng.choice([-4, 0, 2, 5, 15])
    out.sort(key=lambda e: (e.y, e.x))
    return out


def described(column):
    return [(type(e).__name__, e.x, e.y, e.r, e.b, e.text) for e in column]


@pytest.mark.parametrize("seed", range(4))
def test_deal_no_line_walks_as_stated(td, monkeypatch, seed):
    asked_total = 0
    for n in range(40):
        page = td.Page(None, 0, 0, 0, SIZE, SIZE)
        page.grid = np.zeros((SIZE, SIZE), np.int64)
        # Each walk gets its own elements: a table takes the text of a picture under it.
        column = random_column(td, page, random.Random(seed * 100 + n))

        asked, ruling = [], np.zeros((SIZE, SIZE), np.int64)
        load = td.Table.load_from_metas

        def spy(page, meta_list, binary, x, y, r, b):
            asked.append((x, y, r, b, ruling.copy()))
            return load(page, meta_list, binary, x, y, r, b)

        with monkeypatch.context() as m:
            m.setattr(td.Table, "load_from_metas", spy)
            got = page.deal_no_line(list(column), ruling)
        expected_asked, expected_ruling = [], np.zeros((SIZE, SIZE), np.int64)
        expected = walk(td, page, random_column(td, page, random.Random(seed * 100 + n)),
                        expected_ruling, expected_asked)

        assert [a[:4] for a in asked] == [a[:4] for a in expected_asked]
        assert all(np.array_equal(a[4], b[4]) for a, b in zip(asked, expected_asked))
        assert np.array_equal(ruling, expected_ruling)
        assert described(got) == described(expected)
        asked_total += len(asked)
    assert asked_total > 15  # the columns do make tables


@pytest.mark.parametrize("outside", [lambda n: -1, lambda n: n], ids=["from the end", "past it"])
def test_an_absorbed_position_outside_the_column_is_refused(td, monkeypatch, outside):
    """A position from the end would delete an element no table took, and its text with it."""
    load, asked, refused = td.Table.load_from_metas, [], 0

    def absorbing_outside(page, meta_list, binary, x, y, r, b):
        asked.append(True)
        table, _ = load(page, meta_list, binary, x, y, r, b)
        return table, [outside(len(meta_list))]

    monkeypatch.setattr(td.Table, "load_from_metas", absorbing_outside)
    for n in range(20):
        page = td.Page(None, 0, 0, 0, SIZE, SIZE)
        page.grid = np.zeros((SIZE, SIZE), np.int64)
        column = random_column(td, page, random.Random(n))
        asked.clear()
        try:
            page.deal_no_line(column, np.zeros((SIZE, SIZE), np.int64))
        except IndexError as error:
            assert "outside the column" in str(error) and asked
            refused += 1
        else:
            assert not asked
    assert refused > 3


def test_an_element_in_two_blocks_is_the_first_ones(td, monkeypatch):
    """A row lying inside the rectangle of the block above it (it fails to join that block) and
    starting the next: the first block's table takes it, and the second is not offered it, nor
    the first block's elements, again; every character stands once."""
    page = td.Page(None, 0, 0, 0, SIZE, SIZE)
    page.grid = np.zeros((SIZE, SIZE), np.int64)

    def row(spans, y, b, text_b, text):
        pieces = [td.Box([td.Char(text, a, y, r, text_b)], a, y, r, text_b) for a, r in spans]
        return td.Paragraph(page, [td.TextLine(pieces, spans[0][0], y, spans[-1][1], text_b)],
                            spans[0][0], y, spans[-1][1], b)

    three = [(0, 40), (60, 100), (120, 160)]
    four = [(0, 10), (20, 40), (60, 100), (120, 160)]
    # "a" stands in the top of a taller paragraph, "e" lies below its text but inside it.
    column = [row(three, 100, 130, 108, "a"), row(four, 112, 126, 126, "e"),
              row(four, 140, 150, 150, "f")]
    offered, load = [], td.Table.load_from_metas

    def spy(page, meta_list, binary, x, y, r, b):
        offered.append("".join(e.text for e in meta_list))
        return load(page, meta_list, binary, x, y, r, b)

    monkeypatch.setattr(td.Table, "load_from_metas", spy)
    result = page.deal_no_line(column, np.zeros((SIZE, SIZE), np.int64))
    assert offered == ["aaaeeeeffff", "ffff"]
    assert [e.text for e in result] == ["aaaeeee", "ffff"]
