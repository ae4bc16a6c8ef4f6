#!/usr/bin/python3
"""Builds the page's C64 fonts from tools/fonts/glyphs.txt.

    /usr/bin/python3 tools/fonts/build_fonts.py [OUTPUT_DIR]

Writes into page/assets/ (or OUTPUT_DIR) the families "C64ProMono" (woff2, woff, otf,
ttf), "C64Pro" (the same four) and "C64EliteMono" (ttf). All three carry the same
glyphs: every glyph is one em wide, drawn as the union of its pixel squares on a 1/8 em
grid, with ascent 7/8 em and descent 1/8 em in every metrics table, no line gap, no
hinting and no kerning. The graphics editors rasterise character bitmaps from these
glyphs, so a pixel of the source must land on exactly one 1/8 em square.

Needs Debian's python3-fonttools and python3-brotli (for WOFF2). The outputs are
committed; the build never rebuilds them but checks them against the source
(tests/page/fonts/check_fonts.py).
"""

import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables.O_S_2f_2 import Panose

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from glyphsource import GlyphSourceError, contours, read_glyphs  # noqa: E402

UNITS_PER_EM = 2048
PIXEL = UNITS_PER_EM // 8
ASCENT = 7 * PIXEL
DESCENT = PIXEL
VERSION = '1.000'
# Fixed so that a rebuild from an unchanged source gives the same bytes.
TIMESTAMP = 0x00000000E5F0A000
COPYRIGHT = 'Original 8x8 glyph designs made for Quorvel.'

# (file stem, family name, formats)
FAMILIES = [
    ('C64_Pro_Mono-STYLE', 'C64ProMono', ('woff2', 'woff', 'otf', 'ttf')),
    ('C64_Pro-STYLE', 'C64Pro', ('woff2', 'woff', 'otf', 'ttf')),
    ('C64_Elite_Mono_v1.0-STYLE', 'C64EliteMono', ('ttf',)),
]

# Drawn for code points the fonts lack: an open frame.
NOTDEF = ('#######.', '#.....#.', '#.....#.', '#.....#.', '#.....#.', '#.....#.',
          '#######.', '........')


def glyph_name(cp):
    return 'space' if cp == 0x20 else f'uni{cp:04X}'


def font_contours(rows):
    """Contours in font units, clockwise outer boundaries."""
    return [[(x * PIXEL, y * PIXEL) for x, y in loop] for loop in contours(rows)]


def left_edge(rows):
    xs = [x for loop in font_contours(rows) for x, _ in loop]
    return min(xs) if xs else 0


def ttf_glyph(rows):
    pen = TTGlyphPen(None)
    for loop in font_contours(rows):
        pen.moveTo(loop[0])
        for p in loop[1:]:
            pen.lineTo(p)
        pen.closePath()
    return pen.glyph()


def cff_charstring(rows):
    pen = T2CharStringPen(UNITS_PER_EM, None)
    for loop in font_contours(rows):
        # PostScript outlines wind the other way round: outer boundaries anticlockwise.
        loop = [loop[0]] + loop[:0:-1]
        pen.moveTo(loop[0])
        for p in loop[1:]:
            pen.lineTo(p)
        pen.closePath()
    return pen.getCharString()


def build(family, glyphs, cff):
    order = ['.notdef'] + [glyph_name(cp) for cp in sorted(glyphs)]
    sources = {'.notdef': NOTDEF}
    sources.update({glyph_name(cp): rows for cp, rows in glyphs.items()})
    fb = FontBuilder(UNITS_PER_EM, isTTF=not cff)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({cp: glyph_name(cp) for cp in glyphs})
    if cff:
        fb.setupCFF(family, {'FullName': family, 'FamilyName': family, 'Weight': 'Regular',
                             'isFixedPitch': 1, 'version': VERSION, 'Notice': COPYRIGHT},
                    {name: cff_charstring(sources[name]) for name in order}, {})
    else:
        fb.setupGlyf({name: ttf_glyph(sources[name]) for name in order})
    # The left side bearing must equal the outline's left edge: rasterisers place the
    # outline by it, and a mismatch shifts the glyph off the pixel grid.
    fb.setupHorizontalMetrics({name: (UNITS_PER_EM, left_edge(sources[name])) for name in order})
    fb.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT, lineGap=0)
    fb.setupNameTable({
        'copyright': COPYRIGHT,
        'familyName': family,
        'styleName': 'Regular',
        'uniqueFontIdentifier': f'{family}-Regular {VERSION}',
        'fullName': family,
        'version': f'Version {VERSION}',
        'psName': family,
    }, mac=False)
    fb.setupOS2(
        version=4, xAvgCharWidth=UNITS_PER_EM, usWeightClass=400, usWidthClass=5,
        fsType=0, achVendID='QRVL',
        sTypoAscender=ASCENT, sTypoDescender=-DESCENT, sTypoLineGap=0,
        usWinAscent=ASCENT, usWinDescent=DESCENT,
        sxHeight=5 * PIXEL, sCapHeight=7 * PIXEL,
        # regular, and the typographic metrics are the ones to use
        fsSelection=(1 << 6) | (1 << 7),
        usDefaultChar=0, usBreakChar=0x20, usMaxContext=1)
    fb.setupPost(isFixedPitch=1, underlinePosition=-PIXEL // 2, underlineThickness=PIXEL)
    font = fb.font
    # a Latin text face of fixed pitch
    panose = Panose()
    for field in ('bFamilyType', 'bSerifStyle', 'bWeight', 'bProportion', 'bContrast',
                  'bStrokeVariation', 'bArmStyle', 'bLetterForm', 'bMidline', 'bXHeight'):
        setattr(panose, field, 0)
    panose.bFamilyType = 2
    panose.bProportion = 9
    font['OS/2'].panose = panose
    font['head'].created = font['head'].modified = TIMESTAMP
    font['head'].fontRevision = float(VERSION)
    font['head'].lowestRecPPEM = 8
    # Baseline at y = 0 and origin at x = 0; there are no instructions at all, since
    # the outlines already sit on the pixel grid at every multiple of 8 px.
    font['head'].flags = 0b0000000000000011
    return font


def write(font, path, flavor):
    font.flavor = flavor
    tmp = path + '.tmp'
    font.save(tmp, reorderTables=True)
    os.replace(tmp, path)


def main(argv):
    out_dir = argv[1] if len(argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), '..', '..', 'page', 'assets')
    os.makedirs(out_dir, exist_ok=True)
    try:
        glyphs = read_glyphs()
    except GlyphSourceError as err:
        print(err, file=sys.stderr)
        return 1
    for stem, family, formats in FAMILIES:
        for fmt in formats:
            font = build(family, glyphs, cff=(fmt == 'otf'))
            flavor = fmt if fmt in ('woff', 'woff2') else None
            write(font, os.path.join(out_dir, f'{stem}.{fmt}'), flavor)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
