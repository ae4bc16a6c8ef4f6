#!/usr/bin/python3
"""Draws the page's images: writes an SVG source for each into tools/artwork/svg/ and
renders it to PNG in page/assets/.

    /usr/bin/python3 tools/artwork/build_artwork.py

All lettering is set in the product's own 8x8 glyphs (tools/fonts/glyphs.txt), as
outlines on whole-pixel coordinates so it stays crisp. Needs Debian's librsvg2-bin
(rsvg-convert). The outputs are committed; the build itself never runs this.
"""

import os
import subprocess
import sys

sys.dont_write_bytecode = True  # keep the source tree free of caches
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, '..', '..')
sys.path.insert(0, os.path.join(ROOT, 'tools', 'fonts'))
from glyphsource import GlyphSourceError, contours, read_glyphs  # noqa: E402

try:
    GLYPHS = read_glyphs()
except GlyphSourceError as err:
    raise SystemExit(str(err))

# The product's screen colours and a few warm accents for raster bars.
NAVY = '#352879'
LAVENDER = '#6c5eb5'
INK = '#03020c'
PAPER = '#f4f1e8'
BARS = ['#9f4e44', '#cb7e75', '#c9d487', '#9ae29b', '#70a4b2', '#6c5eb5']


def text_path(text, x, y, scale):
    """SVG path data of a line of text, top-left at (x, y), scale pixels per glyph pixel."""
    parts = []
    for i, ch in enumerate(text):
        rows = GLYPHS.get(ord(ch))
        if rows is None:
            raise SystemExit(f'no glyph for {ch!r}')
        for loop in contours(rows):
            pts = [(x + (i * 8 + cx) * scale, y + (7 - cy) * scale) for cx, cy in loop]
            parts.append('M' + ' L'.join(f'{px:g} {py:g}' for px, py in pts) + ' Z')
    return ' '.join(parts)


def text_width(text, scale):
    return len(text) * 8 * scale


def lettering(text, x, y, scale, fill, shadow=None):
    out = []
    if shadow:
        out.append(f'<path d="{text_path(text, x + scale, y + scale, scale)}" fill="{shadow}"/>')
    out.append(f'<path d="{text_path(text, x, y, scale)}" fill="{fill}"/>')
    return '\n'.join(out)


def centred(text, width, y, scale, fill, shadow=None):
    return lettering(text, (width - text_width(text, scale)) // 2, y, scale, fill, shadow)


def raster_bars(x, y, width, bar, colours, ident):
    """Horizontal bars, each shaded dark-light-dark like a colour change per scan line."""
    defs, body = [], []
    for k, colour in enumerate(colours):
        gid = f'{ident}{k}'
        defs.append(
            f'<linearGradient id="{gid}" x1="0" y1="0" x2="0" y2="1">'
            f'<stop offset="0" stop-color="{INK}" stop-opacity="0.55"/>'
            f'<stop offset="0.5" stop-color="{colour}" stop-opacity="0"/>'
            f'<stop offset="1" stop-color="{INK}" stop-opacity="0.55"/></linearGradient>')
        body.append(f'<rect x="{x}" y="{y + k * bar}" width="{width}" height="{bar}" fill="{colour}"/>')
        body.append(f'<rect x="{x}" y="{y + k * bar}" width="{width}" height="{bar}" fill="url(#{gid})"/>')
    return defs, body


def svg(width, height, body, defs=()):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">\n<defs>{"".join(defs)}</defs>\n' + '\n'.join(body) + '\n</svg>\n')


def emblem(cx, cy, size, ident, letter='Q'):
    """A mark: a rounded tile holding one pixel letter over three raster bars; the
    product's carries "Q"."""
    half = size // 2
    x0, y0 = cx - half, cy - half
    scale = size // 14
    defs, bars = raster_bars(x0, y0 + size * 5 // 8, size, size // 8, BARS[2:5], ident)
    clip = f'<clipPath id="{ident}clip"><rect x="{x0}" y="{y0}" width="{size}" height="{size}" rx="{size // 8}"/></clipPath>'
    body = [f'<g clip-path="url(#{ident}clip)">',
            f'<rect x="{x0}" y="{y0}" width="{size}" height="{size}" fill="{NAVY}"/>',
            *bars,
            lettering(letter, cx - 7 * scale // 2, y0 + size // 16, scale, LAVENDER),
            '</g>',
            f'<rect x="{x0 + 2}" y="{y0 + 2}" width="{size - 4}" height="{size - 4}" rx="{size // 8 - 2}" '
            f'fill="none" stroke="{LAVENDER}" stroke-width="4"/>']
    return [*defs, clip], body


def splash():
    w, h = 800, 500
    defs, bars = raster_bars(0, 300, w, 16, BARS, 'sb')
    body = [f'<rect width="{w}" height="{h}" fill="{LAVENDER}"/>',
            f'<rect x="40" y="40" width="{w - 80}" height="{h - 80}" fill="{NAVY}"/>',
            *bars,
            centred('QUORVEL', w, 110, 12, LAVENDER, INK),
            centred('6502 MACHINE CODE IDE', w, 230, 3, '#a0a0ff'),
            centred('READY.', w, 420, 2, LAVENDER),
            f'<rect x="{(w + text_width("READY.", 2)) // 2 + 4}" y="420" width="16" height="16" fill="{LAVENDER}"/>']
    return svg(w, h, body, defs)


def maker_logo():
    w, h = 640, 240
    edefs, mark = emblem(120, 120, 160, 'mk', letter='K')
    body = [f'<rect width="{w}" height="{h}" fill="{INK}"/>', *mark,
            lettering('KELVORA', 230, 72, 7, PAPER, NAVY),
            lettering('SOFTWARE FOR THE 64', 232, 146, 2, BARS[4])]
    return svg(w, h, body, edefs)


def about_logo(dark):
    w, h = 400, 320
    background, title = (INK, LAVENDER) if dark else (PAPER, NAVY)
    edefs, mark = emblem(w // 2, 120, 176, 'ab')
    body = [f'<rect width="{w}" height="{h}" fill="{background}"/>', *mark,
            centred('QUORVEL', w, 236, 5, title, None if dark else '#c8c2e8')]
    return svg(w, h, body, edefs)


def orvane_banner():
    w, h = 640, 160
    defs, bars = raster_bars(0, 0, w, 8, BARS, 'ob')
    body = [f'<rect width="{w}" height="{h}" fill="{NAVY}"/>', *bars,
            lettering('ORVANE', 32, 64, 7, LAVENDER, INK),
            lettering('COMPILED BASIC', 400, 72, 2, '#a0a0ff'),
            lettering('FOR THE C64', 400, 96, 2, '#a0a0ff'),
            lettering('RUN', 400, 122, 2, LAVENDER),
            f'<rect x="{400 + text_width("RUN", 2) + 4}" y="122" width="16" height="16" fill="{LAVENDER}"/>']
    return svg(w, h, body, defs)


def big_mark():
    w = h = 512
    edefs, mark = emblem(w // 2, h // 2, 448, 'bm')
    return svg(w, h, [*mark], edefs)


def lone_label(text, size):
    w = h = size
    scale = size // (len(text) * 8 + 4)
    defs, bars = raster_bars(0, h * 5 // 8, w, h // 16, BARS[1:5], 'll' + text)
    body = [f'<rect width="{w}" height="{h}" rx="{size // 10}" fill="{NAVY}"/>', *bars,
            centred(text, w, h // 2 - 6 * scale, scale, PAPER, INK)]
    return svg(w, h, body, defs)


IMAGES = {
    'logo0.PNG': splash,
    'kelvora-logo.png': maker_logo,
    'logo-about.png': lambda: about_logo(dark=True),
    'orvane-banner.png': orvane_banner,
    'about-logo.png': lambda: about_logo(dark=False),
    'logo.png': big_mark,
    '64-lone-logo-scaled-2.png': lambda: lone_label('64', 256),
    '64C-lone-logo.png': lambda: lone_label('64C', 192),
}


def main():
    svg_dir = os.path.join(HERE, 'svg')
    assets = os.path.join(ROOT, 'page', 'assets')
    os.makedirs(svg_dir, exist_ok=True)
    os.makedirs(assets, exist_ok=True)
    for name, draw in IMAGES.items():
        source = os.path.join(svg_dir, os.path.splitext(name)[0] + '.svg')
        with open(source + '.tmp', 'w', encoding='utf-8') as f:
            f.write(draw())
        os.replace(source + '.tmp', source)
        target = os.path.join(assets, name)
        subprocess.run(['rsvg-convert', '--format=png', '-o', target + '.tmp', source], check=True)
        os.replace(target + '.tmp', target)
    return 0


if __name__ == '__main__':
    sys.exit(main())
