"""The web app's icons: the intro's wrapped peppermint on the game's pink, for the home screen
(192 and 512 px), a maskable 512 px one whose sweet keeps inside the safe circle (the middle 80 %)
so any launcher mask leaves it whole, the iOS home-screen icon (180 px, opaque: iOS fills
transparency with black) and the favicon (32 px). Each size is drawn at its own size, so the
outline stays crisp instead of being a shrunken 512.

They are stored as palette PNGs (to_palette): a site downloads every one of them, and 256
colours, dithered, look the same as the 1 700 to 4 000 colours drawn, in about two fifths of the
bytes (241 KB for the five as RGB(A), 97 KB as palettes)."""
import math

from PIL import Image

from .draw import INK, Canvas, lighter

PINK = (255, 150, 200)       # the wrapper's colour on the intro picture
RED = (232, 36, 58, 255)
WHITE = (255, 252, 250, 255)
# The page's theme colour (its loading screen, the manifest) is this pink too: #ff96c8.


def _sweet(c, cx, cy, r, ink):
    """The wrapped peppermint of the intro, ball radius r, centred at (cx, cy)."""
    for side in (-1, 1):
        x_in, x_out = cx + side * r * 0.78, cx + side * r * 1.70
        pts = [(x_in, cy - r * 0.22), (x_out, cy - r * 0.80), (x_out - side * r * 0.16, cy),
               (x_out, cy + r * 0.80), (x_in, cy + r * 0.22)]
        c.polygon(pts, fill=(255, 175, 215, 255), outline=INK, width=ink)
        for k in (-1, 1):
            c.line([(x_in + side * r * 0.20, cy + k * r * 0.14), (x_out - side * r * 0.22, cy + k * r * 0.52)],
                   (232, 100, 160, 255), max(1.0, ink * 0.6))
    m = c.mask_circle(cx, cy, r)

    def swirl(x, y):
        dx, dy = x - cx, y - cy
        v = (math.atan2(dy, dx) / (2 * math.pi) * 8 + math.hypot(dx, dy) / r * 0.9) % 1.0
        return RED if v < 0.5 else WHITE
    c.pattern(swirl, m, (cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1))
    c.circle(cx, cy, r * 0.16, fill=RED)
    c.shade_sphere(cx, cy, r, m, dark=0.35)
    c.gloss(cx - r * 0.70, cy - r * 0.80, cx - r * 0.10, cy - r * 0.40, alpha=170, mask=m, blur=max(0.6, r * 0.03))
    c.circle(cx, cy, r + ink * 0.35, outline=INK, width=ink)


def _icon(size, sweet_radius, rounded, opaque=True):
    """A square icon: the pink ground (a rounded square, or the full square when `rounded` is
    False), a soft lighter disc behind the sweet, the sweet in the middle."""
    c = Canvas(size, size, bg=(0, 0, 0, 0) if rounded and not opaque else (*PINK, 255))
    if rounded and not opaque:
        c.rrect(0, 0, size, size, size * 0.22, fill=(*PINK, 255))
    glow = size * 0.42
    c.ellipse(size / 2 - glow, size / 2 - glow, size / 2 + glow, size / 2 + glow,
              fill=lighter(PINK, 0.45), blur=size * 0.04)
    ink = max(1.2, size / 90)
    _sweet(c, size / 2, size / 2, sweet_radius, ink)
    img = c.result()
    if opaque:
        img = img.convert("RGB")
    return img


# Partial alpha (only the rounded corners' edge has any) is kept to this step: at most 32 of the
# 256 entries, an alpha off by at most 4 of 255.
ALPHA_STEP = 8


def to_palette(img):
    """(a palette image, its tRNS alpha table or None): the colours by an octree of the picture
    seen on the pink ground, Floyd-Steinberg dithered (the glow's gradient bands without it);
    each partial alpha of the edge an entry of its own after them, fully transparent one more."""
    rgba = img.convert("RGBA")
    w, h = rgba.size
    px = rgba.load()

    def edge_colour(c):
        a = min(255, int(round(c[3] / ALPHA_STEP)) * ALPHA_STEP)
        return (0, 0, 0, 0) if a == 0 else (c[0], c[1], c[2], a)
    edges = sorted({edge_colour(px[x, y]) for y in range(h) for x in range(w) if px[x, y][3] < 255})
    edges = [c for c in edges if c[3] < 255]  # a near-opaque pixel rounds up to opaque
    n = 256 - len(edges)
    seen = Image.alpha_composite(Image.new("RGBA", rgba.size, (*PINK, 255)), rgba).convert("RGB")
    palette = seen.quantize(n, method=Image.Quantize.FASTOCTREE)
    colours = palette.getpalette()[:3 * n]
    colours += [0, 0, 0] * (n - len(colours) // 3)
    # Unused entries repeat the first one, so the dithering never picks an index past n.
    palette.putpalette(colours + colours[:3] * (256 - n))
    out = seen.quantize(palette=palette, dither=Image.Dither.FLOYDSTEINBERG)
    index = {c: n + i for i, c in enumerate(edges)}
    op = out.load()
    for y in range(h):
        for x in range(w):
            c = px[x, y]
            if c[3] < 255 and edge_colour(c)[3] < 255:
                op[x, y] = index[edge_colour(c)]
            elif op[x, y] >= n:
                raise RuntimeError("the dithering picked a padding entry")
    out.putpalette(colours + [v for c in edges for v in c[:3]])
    return out, (bytes([255] * n + [c[3] for c in edges]) if edges else None)


def all_icons():
    """File name -> RGBA image, for the site's icons/ folder."""
    icons = {
        # Home screen and install prompt: the sweet nearly fills a rounded pink tile.
        "icon-192.png": _icon(192, 192 * 0.25, rounded=True, opaque=False),
        "icon-512.png": _icon(512, 512 * 0.25, rounded=True, opaque=False),
        # Maskable: full-bleed pink, the whole sweet (its wrapper's corners 1.88 r from the middle) inside the central
        # circle of radius 0.4 * size that every mask keeps.
        "icon-maskable-512.png": _icon(512, 512 * 0.4 / 1.9, rounded=False),
        "apple-touch-icon.png": _icon(180, 180 * 0.25, rounded=False),
        "favicon-32.png": _icon(32, 32 * 0.27, rounded=True, opaque=False),
    }
    return icons

