"""Reads tools/fonts/glyphs.txt, the 8x8 glyph source of the C64 fonts, and turns a
glyph's pixels into outlines on the 1/8 em grid.

Shared by the font builder, the artwork builder and the font test, so all three read
the source the same way."""

import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
GLYPHS_PATH = os.path.join(HERE, 'glyphs.txt')

_HEADER = re.compile(r'^U\+([0-9A-F]{4,6})(?: .*)?$')
_ROW = re.compile(r'^[.#]{8}$')


class GlyphSourceError(ValueError):
    pass


def read_glyphs(path=GLYPHS_PATH):
    """Returns {code point: tuple of 8 row strings}; rejects a malformed source with
    the line number of the fault."""
    glyphs = {}
    try:
        with open(path, encoding='utf-8') as f:
            lines = f.read().split('\n')
    except (OSError, UnicodeDecodeError) as err:
        raise GlyphSourceError(f'{path}: cannot read the glyph source: {err}') from err
    i = 0
    while i < len(lines):
        line = lines[i].rstrip()
        i += 1
        if not line or line.startswith('#'):
            continue
        m = _HEADER.match(line)
        if not m:
            raise GlyphSourceError(f'{path}:{i}: expected "U+XXXX name", found {line!r}')
        cp = int(m.group(1), 16)
        if cp in glyphs:
            raise GlyphSourceError(f'{path}:{i}: U+{cp:04X} is defined twice')
        rows = []
        for k in range(8):
            row = lines[i + k].rstrip() if i + k < len(lines) else ''
            if not _ROW.match(row):
                raise GlyphSourceError(
                    f'{path}:{i + k + 1}: U+{cp:04X} row {k} must be eight "." or "#", found {row!r}')
            rows.append(row)
        i += 8
        glyphs[cp] = tuple(rows)
    return glyphs


def lit(rows):
    """The lit pixels as a set of (row, column)."""
    return {(r, c) for r in range(8) for c in range(8) if rows[r][c] == '#'}


def contours(rows):
    """The union of the lit pixel squares as closed polygons in pixel units: x to the
    right from the cell's left edge, y up from the baseline (row 0 spans y 6..7, row 7
    spans y -1..0). Outer boundaries run clockwise and holes counter-clockwise, the
    TrueType convention; only corner points are kept."""
    on = lit(rows)
    # Each pixel contributes its four edges clockwise; an edge shared by two lit pixels
    # appears once in each direction and cancels, leaving the boundary of the union.
    edges = {}
    for r, c in on:
        x0, x1, y0, y1 = c, c + 1, 6 - r, 7 - r
        for a, b in (((x0, y1), (x1, y1)), ((x1, y1), (x1, y0)),
                     ((x1, y0), (x0, y0)), ((x0, y0), (x0, y1))):
            if (b, a) in edges:
                del edges[(b, a)]
            else:
                edges[(a, b)] = True
    outgoing = {}
    for a, b in edges:
        outgoing.setdefault(a, []).append(b)
    result = []
    while outgoing:
        start = min(outgoing)
        loop = [start]
        prev, cur = None, start
        while True:
            nexts = outgoing[cur]
            if len(nexts) == 1:
                nxt = nexts[0]
            else:
                # Two pixels touching only at this corner: take the right turn, so each
                # pixel's boundary closes on itself and no contour crosses another.
                d_in = (cur[0] - prev[0], cur[1] - prev[1])
                right = (d_in[1], -d_in[0])
                nxt = next(n for n in nexts if (n[0] - cur[0], n[1] - cur[1]) == right)
            nexts.remove(nxt)
            if not nexts:
                del outgoing[cur]
            prev, cur = cur, nxt
            if cur == start:
                break
            loop.append(cur)
        result.append(_corners(loop))
    return result


def _corners(loop):
    """Drops the points that lie on a straight run between their neighbours."""
    n = len(loop)
    out = []
    for k in range(n):
        p, q, s = loop[k - 1], loop[k], loop[(k + 1) % n]
        if (q[0] - p[0]) * (s[1] - q[1]) - (q[1] - p[1]) * (s[0] - q[0]) != 0:
            out.append(q)
    return out
