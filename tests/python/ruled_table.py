"""A small ruled table drawn as separate lines, with merged header cells."""


def merged_header_rules(cols, rows):
    """(x0, y0, x1, y1) of every rule of a table with four column rules `cols` and four row
    rules `rows`: the first column's header cell spans the two header rows, the header cell
    right of it the two remaining columns."""
    out = [(cols[0], rows[0], cols[-1], rows[0]), (cols[0], rows[-1], cols[-1], rows[-1]),
           (cols[0], rows[2], cols[-1], rows[2]), (cols[1], rows[1], cols[-1], rows[1])]
    out += [(cols[0], rows[0], cols[0], rows[-1]), (cols[-1], rows[0], cols[-1], rows[-1]),
            (cols[1], rows[0], cols[1], rows[-1]), (cols[2], rows[1], cols[2], rows[-1])]
    return out


def two_by_two(page, last_row=(55, 97.2), first_baseline=70):
    """A 2 x 2 table of 0.5 pt rules (x = 50, 150, 250; y = 50, 75, 100), "Name"/"Value" in
    its first row and "alpha"/"42" (Helvetica 10) in its second, the second row's text starting
    at `last_row` (x of "alpha", baseline): on baseline 97.2 its glyph boxes end at 100.19, a
    hair below the bottom rule, as word processors place a table's last row. On the first
    row's baseline 60.45 its glyph boxes start at 49.7, a hair above the top rule."""
    for y in (50, 75, 100):
        page.draw_line((50, y), (250, y), width=0.5)
    for x in (50, 150, 250):
        page.draw_line((x, 50), (x, 100), width=0.5)
    page.insert_text((55, first_baseline), "Name", fontsize=10, fontname="helv")
    page.insert_text((155, first_baseline), "Value", fontsize=10, fontname="helv")
    x, baseline = last_row
    page.insert_text((x, baseline), "alpha", fontsize=10, fontname="helv")
    page.insert_text((155, baseline), "42", fontsize=10, fontname="helv")


NARROW_AND_WIDE = (72, 102, 522)  # column rules: a column 30 pt wide, then one 420 pt wide


def narrow_and_wide(page):
    """A ruled table of two rows (rules at y = 100, 130, 160) and two columns, 30 and 420 pt
    wide (NARROW_AND_WIDE), with a number in each narrow cell and a sentence in each wide one."""
    for x in NARROW_AND_WIDE:
        page.draw_line((x, 100), (x, 160))
    for y in (100, 130, 160):
        page.draw_line((72, y), (522, y))
    for i, y in enumerate((120, 150)):
        page.insert_text((78, y), str(i + 1), fontsize=10)
        page.insert_text((108, y), "A sentence that fills a good part of the wide cell",
                         fontsize=10)
