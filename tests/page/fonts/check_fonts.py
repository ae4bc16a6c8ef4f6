#!/usr/bin/python3
"""Checks the committed C64 fonts against their glyph source.

    check_fonts.py ASSETS_DIR [REQUIRED]

REQUIRED is a JSON file (or "-" for standard input) holding a list of code points
that must have a glyph; the build runs the check without one.

For each font file: ascent + descent is exactly one em (ascent 7/8, descent 1/8) in
every metrics table with no line gap; every glyph is one em wide; no hinting and no
kerning; every outline point lies on the 1/8 em grid with straight edges only; each
glyph, filled by the non-zero rule, lights exactly the pixels of its source; the
character map holds exactly the source's code points, and those include every
required one. Prints one line per fault; exit status 0 when clean, 1 on faults,
77 when fontTools is not installed.
"""

import json
import os
import sys

try:
    from fontTools.pens.recordingPen import DecomposingRecordingPen
    from fontTools.ttLib import TTFont
except ImportError:
    print('fontTools is missing (Debian package python3-fonttools)')
    sys.exit(77)

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..')
sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, os.path.join(ROOT, 'tools', 'fonts'))
from glyphsource import GlyphSourceError, lit, read_glyphs  # noqa: E402

FILES = {
    'C64_Pro_Mono-STYLE.woff2': 'C64ProMono',
    'C64_Pro_Mono-STYLE.woff': 'C64ProMono',
    'C64_Pro_Mono-STYLE.otf': 'C64ProMono',
    'C64_Pro_Mono-STYLE.ttf': 'C64ProMono',
    'C64_Pro-STYLE.woff2': 'C64Pro',
    'C64_Pro-STYLE.woff': 'C64Pro',
    'C64_Pro-STYLE.otf': 'C64Pro',
    'C64_Pro-STYLE.ttf': 'C64Pro',
    'C64_Elite_Mono_v1.0-STYLE.ttf': 'C64EliteMono',
}


def winding(polys, x, y):
    """Non-zero winding number of the closed polygons around the point."""
    w = 0
    for poly in polys:
        for (x0, y0), (x1, y1) in zip(poly, poly[1:] + poly[:1]):
            if y0 <= y < y1 and (x1 - x0) * (y - y0) - (x - x0) * (y1 - y0) > 0:
                w += 1
            elif y1 <= y < y0 and (x1 - x0) * (y - y0) - (x - x0) * (y1 - y0) < 0:
                w -= 1
    return w


def outline(glyphset, name):
    """The glyph's contours as point lists; raises ValueError for a curve."""
    pen = DecomposingRecordingPen(glyphset)
    glyphset[name].draw(pen)
    polys, cur = [], None
    for op, args in pen.value:
        if op == 'moveTo':
            cur = [args[0]]
        elif op == 'lineTo':
            cur.append(args[0])
        elif op in ('closePath', 'endPath'):
            if cur and len(cur) > 1 and cur[-1] == cur[0]:
                cur.pop()
            polys.append(cur)
            cur = None
        else:
            raise ValueError(f'{op} segment')
    return polys


def check_font(path, family, glyphs, required):
    faults = []
    font = TTFont(path)
    upm = font['head'].unitsPerEm
    px = upm // 8
    if upm % 8:
        return [f'units per em {upm} is not a multiple of 8']
    hhea, os2 = font['hhea'], font['OS/2']
    metrics = {
        'hhea': (hhea.ascent, -hhea.descent, hhea.lineGap),
        'OS/2 typo': (os2.sTypoAscender, -os2.sTypoDescender, os2.sTypoLineGap),
        'OS/2 win': (os2.usWinAscent, os2.usWinDescent, 0),
    }
    for table, (asc, desc, gap) in metrics.items():
        if (asc, desc, gap) != (7 * px, px, 0):
            faults.append(f'{table} ascent/descent/line gap {asc}/{desc}/{gap}, '
                          f'want {7 * px}/{px}/0 (em {upm})')
    for name, (adv, _lsb) in font['hmtx'].metrics.items():
        if adv != upm:
            faults.append(f'glyph {name} advance {adv}, want {upm}')
    for tag in ('kern', 'GPOS', 'fpgm', 'prep', 'cvt ', 'hdmx', 'VDMX'):
        if tag in font:
            faults.append(f'unexpected table {tag!r}')
    if 'glyf' in font:
        for name in font.getGlyphOrder():
            g = font['glyf'][name]
            if hasattr(g, 'program') and g.program.getBytecode():
                faults.append(f'glyph {name} carries hinting instructions')
    names = {rec.toUnicode() for rec in font['name'].names if rec.nameID == 1}
    if names != {family}:
        faults.append(f'family names {sorted(names)}, want {family!r}')

    cmap = font.getBestCmap()
    if set(cmap) != set(glyphs):
        extra = sorted(set(cmap) - set(glyphs))
        lacking = sorted(set(glyphs) - set(cmap))
        faults.append('character map differs from the source: '
                      f'extra {[f"U+{c:04X}" for c in extra]}, lacking {[f"U+{c:04X}" for c in lacking]}')
    for cp in required:
        if cp not in cmap:
            faults.append(f'required U+{cp:04X} {chr(cp)!r} has no glyph')

    glyphset = font.getGlyphSet()
    for cp, rows in sorted(glyphs.items()):
        if cp not in cmap:
            continue
        label = f'U+{cp:04X} {chr(cp)!r}'
        try:
            polys = outline(glyphset, cmap[cp])
        except ValueError as err:
            faults.append(f'{label}: {err}')
            continue
        off = [p for poly in polys for p in poly if p[0] % px or p[1] % px]
        if off:
            faults.append(f'{label}: points off the pixel grid {off[:4]}')
            continue
        lsb = font['hmtx'][cmap[cp]][1]
        left = min((p[0] for poly in polys for p in poly), default=0)
        if lsb != left:
            faults.append(f'{label}: left side bearing {lsb}, outline starts at {left}')
        drawn = {(r, c) for r in range(8) for c in range(8)
                 if winding(polys, (c + 0.5) * px, (6.5 - r) * px) != 0}
        if drawn != lit(rows):
            faults.append(f'{label}: outline lights {sorted(drawn ^ lit(rows))} differently from the source')
    return faults


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__)
        return 2
    required = []
    if len(argv) == 3:
        try:
            if argv[2] == '-':
                required = json.load(sys.stdin)
            else:
                with open(argv[2], encoding='utf-8') as f:
                    required = json.load(f)
        except (OSError, ValueError) as err:
            print(f'cannot read the required code points: {err}')
            return 2
    try:
        glyphs = read_glyphs()
    except GlyphSourceError as err:
        print(err)
        return 1
    failed = False
    for file, family in FILES.items():
        path = os.path.join(argv[1], file)
        if not os.path.exists(path):
            print(f'{file}: missing')
            failed = True
            continue
        for fault in check_font(path, family, glyphs, required):
            print(f'{file}: {fault}')
            failed = True
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
