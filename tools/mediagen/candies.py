"""The sweets: the five ball candies (60 x 60), the 27 bonus candies (44 x 44) and the
currency icon (56 x 56). All drawn with one outline colour and light from the top-left."""
import math

from PIL import Image

from .draw import INK, SS, Canvas, darker, lighter

WHITE = (255, 252, 250, 255)

BALL_SIZE = 60
BALL_R = 28.0  # body radius; the ink ring adds ~2 px, so the ball touches its frame edges

BONUS_SIZE = 44
ICON_SIZE = 56


# ----------------------------------------------------------------------------------------------
# Ball candies: round, bold, each with a pattern that shows the spin.

def _ball(pattern_fn, tint_dark=0.42):
    c = Canvas(BALL_SIZE, BALL_SIZE)
    cx = cy = BALL_SIZE / 2
    m = c.mask_circle(cx, cy, BALL_R)
    region = (cx - BALL_R - 1, cy - BALL_R - 1, cx + BALL_R + 1, cy + BALL_R + 1)
    pattern_fn(c, cx, cy, m, region)
    c.shade_sphere(cx, cy, BALL_R, m, dark=tint_dark)
    c.gloss(cx - 19, cy - 22, cx - 2, cy - 11, alpha=170, mask=m)
    c.gloss(cx + 10, cy + 12, cx + 16, cy + 17, alpha=70, mask=m)
    c.circle(cx, cy, BALL_R + 0.6, outline=INK, width=2.6)
    return c.result()


def _peppermint(c, cx, cy, m, region):
    red = (232, 36, 58, 255)

    def fn(x, y):
        dx, dy = x - cx, y - cy
        r = math.hypot(dx, dy) / BALL_R
        v = (math.atan2(dy, dx) / (2 * math.pi) * 6 + r * 0.85) % 1.0
        return red if v < 0.5 else WHITE
    c.pattern(fn, m, region)
    c.circle(cx, cy, 5.5, fill=red)


def _blueberry(c, cx, cy, m, region):
    c.circle(cx, cy, BALL_R + 1, fill=(38, 128, 240, 255), mask=m)
    dots = []
    for row in range(-3, 4):
        for col in range(-3, 4):
            x = cx + col * 13 + (6.5 if row % 2 else 0)
            y = cy + row * 11.5
            dots.append((x, y))
    for i, (x, y) in enumerate(dots):
        col = (255, 255, 255, 255) if i % 3 else (140, 230, 255, 255)
        c.circle(x, y, 3.6, fill=col, mask=m)


def _citrus(c, cx, cy, m, region):
    c.circle(cx, cy, BALL_R + 1, fill=(70, 190, 50, 255), mask=m)           # rind
    c.circle(cx, cy, BALL_R - 3.2, fill=(250, 255, 225, 255), mask=m)       # pith
    flesh = c.mask_circle(cx, cy, BALL_R - 5.5)
    c.circle(cx, cy, BALL_R - 5.5, fill=(200, 238, 60, 255))
    for k in range(8):
        a = k * math.pi / 4 + math.pi / 8
        c.line([(cx, cy), (cx + math.cos(a) * 22, cy + math.sin(a) * 22)], (252, 255, 230, 255), 2.2,
               mask=flesh)
    for k in range(8):  # juicy centre of each wedge
        a = k * math.pi / 4
        c.ellipse(cx + math.cos(a) * 13 - 3, cy + math.sin(a) * 13 - 3, cx + math.cos(a) * 13 + 3,
                  cy + math.sin(a) * 13 + 3, fill=(226, 250, 120, 255), mask=flesh)
    c.circle(cx, cy, 3, fill=(252, 255, 230, 255))


def _grape(c, cx, cy, m, region):
    ring_cols = [(122, 46, 196, 255), (178, 96, 240, 255), (244, 118, 206, 255), (255, 235, 250, 255)]
    ox, oy = cx - 6, cy - 5  # off-centre rings, so the spin shows

    def fn(x, y):
        r = math.hypot(x - ox, y - oy)
        return ring_cols[int(r / 4.2) % 4]
    c.pattern(fn, m, region)


def _pinwheel(c, cx, cy, m, region):
    cols = [(240, 50, 60, 255), (255, 150, 30, 255), (255, 220, 40, 255), (80, 200, 80, 255),
            (40, 190, 230, 255), (70, 100, 240, 255), (160, 80, 220, 255), (250, 100, 180, 255)]

    def fn(x, y):
        a = (math.atan2(y - cy, x - cx) / (2 * math.pi)) % 1.0
        return cols[int(a * 8) % 8]
    c.pattern(fn, m, region)
    c.circle(cx, cy, 8, fill=WHITE)
    _star(c, cx, cy, 6.5, 2.8, (255, 210, 40, 255))


def _star(c, cx, cy, r_out, r_in, fill, points=5, rot=-math.pi / 2, outline=None, width=0):
    pts = []
    for k in range(points * 2):
        r = r_out if k % 2 == 0 else r_in
        a = rot + k * math.pi / points
        pts.append((cx + math.cos(a) * r, cy + math.sin(a) * r))
    c.polygon(pts, fill=fill, outline=outline, width=width)
    return pts


BALLS = [_peppermint, _blueberry, _citrus, _grape, _pinwheel]


def ball_candies():
    return {"candy_%02d.png" % i: _ball(fn) for i, fn in enumerate(BALLS)}


# ----------------------------------------------------------------------------------------------
# Bonus candies: nine kinds of sweet in three colourings each.

PALETTES = [
    ((255, 96, 170, 255), WHITE),             # strawberry pink
    ((255, 146, 30, 255), (255, 228, 90, 255)),  # orange / lemon
    ((70, 200, 100, 255), (215, 255, 220, 255)),  # apple green
    ((60, 150, 250, 255), (210, 240, 255, 255)),  # blue raspberry
    ((165, 90, 230, 255), (240, 215, 255, 255)),  # grape
    ((236, 44, 64, 255), WHITE),              # cherry red
    ((255, 206, 40, 255), (255, 120, 60, 255)),  # banana / tangerine
]


def _wrapped(c, main, second):
    cx, cy = 22, 22
    for side in (-1, 1):  # twisted wrapper ends, pleated
        x_in, x_out = cx + side * 8, cx + side * 20
        pts = [(x_in, cy - 3), (x_out, cy - 11), (x_out - side * 2, cy), (x_out, cy + 11), (x_in, cy + 3)]
        c.polygon(pts, fill=lighter(main, 0.25))
        c.line([(x_in + side * 3, cy - 2), (x_out - side * 3, cy - 7)], darker(main, 0.12), 1.1)
        c.line([(x_in + side * 3, cy + 2), (x_out - side * 3, cy + 7)], darker(main, 0.12), 1.1)
    m = c.mask_ellipse(9, 11, 35, 33)
    c.ellipse(9, 11, 35, 33, fill=main)

    def fn(x, y):
        return second if ((x + y) / 5.5) % 2 < 0.9 else main
    c.pattern(fn, m, (9, 11, 35, 33))
    c.shade_sphere(22, 22, 14, m, dark=0.3)
    c.gloss(13, 13, 23, 19, alpha=150, mask=m)


def _lollipop(c, main, second):
    c.line([(24, 25), (35, 38)], (250, 246, 236, 255), 4.2)
    cx, cy, r = 18, 18, 14.5
    m = c.mask_circle(cx, cy, r)

    def fn(x, y):
        dx, dy = x - cx, y - cy
        v = (math.atan2(dy, dx) / (2 * math.pi) * 2 + math.hypot(dx, dy) / r * 1.6) % 1.0
        return main if v < 0.5 else second
    c.pattern(fn, m, (cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1))
    c.shade_sphere(cx, cy, r, m, dark=0.28)
    c.gloss(cx - 10, cy - 11, cx - 1, cy - 5, alpha=160, mask=m)


def _gumdrop(c, main, second):
    pts = []
    for k in range(0, 181, 6):  # dome: half an ellipse on a flat base
        a = math.radians(180 + k)
        pts.append((22 + math.cos(a) * 16, 36 + math.sin(a) * 27))
    pts += [(38, 38), (6, 38)]
    m = c.mask_polygon(pts)
    c.polygon(pts, fill=main)
    c.shade_vertical(m, 9, 39, 1.0, 0.75)
    for i, (x, y) in enumerate([(14, 27), (22, 20), (30, 28), (17, 34), (27, 34), (22, 29), (12, 33), (32, 34),
                                (26, 14), (18, 14)]):
        c.rrect(x - 1.2, y - 1.2, x + 1.2, y + 1.2, 0.6, fill=second if i % 2 else WHITE, mask=m)
    c.gloss(11, 11, 19, 23, alpha=150, mask=m)


def _heart(c, main, second):
    pts = []
    for k in range(0, 360, 5):
        t = math.radians(k)
        x = 16 * math.sin(t) ** 3
        y = -(13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t))
        pts.append((22 + x * 1.12, 22 + y * 1.12))
    m = c.mask_polygon(pts)
    c.polygon(pts, fill=main)
    inner = [(22 + (x - 22) * 0.62, 21 + (y - 22) * 0.62) for x, y in pts]
    c.polygon(inner, fill=second)
    c.polygon([(22 + (x - 22) * 0.45, 21 + (y - 22) * 0.45) for x, y in pts], fill=main)
    c.shade_vertical(m, 6, 42, 1.0, 0.78)
    c.gloss(8, 9, 17, 16, alpha=170, mask=m)


def _starcandy(c, main, second):
    pts = _star(c, 22, 23, 20.5, 9.5, main, rot=-math.pi / 2)
    m = c.mask_polygon(pts)
    _star(c, 22, 23, 11, 5.2, second)
    c.shade_vertical(m, 2, 42, 1.0, 0.75)
    c.gloss(16, 9, 22, 17, alpha=160, mask=m)


def _jellybean(c, main, second):
    pts = []
    ang = math.radians(-28)
    for k in range(0, 360, 5):
        t = math.radians(k)
        x, y = 19 * math.cos(t), 10.5 * math.sin(t)
        y += 3.5 * math.exp(-((t - 3 * math.pi / 2) ** 2) * 2.5)  # the bean's dent on top
        pts.append((22 + x * math.cos(ang) - y * math.sin(ang), 22 + x * math.sin(ang) + y * math.cos(ang)))
    m = c.mask_polygon(pts)
    c.polygon(pts, fill=main)
    for i, (x, y) in enumerate([(14, 27), (20, 21), (27, 19), (31, 14), (24, 27), (16, 31), (33, 21)]):
        c.circle(x, y, 1.3, fill=second, mask=m)
    c.shade_sphere(22, 22, 19, m, dark=0.35)
    c.gloss(13, 20, 22, 25, alpha=130, mask=m)


def _cane(c, main, second):
    path = [(15, 38), (15, 16)]
    for k in range(0, 181, 10):
        a = math.radians(180 + k)
        path.append((23 + math.cos(a) * 8, 16 + math.sin(a) * 8))
    path.append((31, 22))
    lay = Canvas(44, 44)
    lay.line(path, (255, 255, 255, 255), 7.5)
    m = lay.alpha_mask()

    def fn(x, y):
        return main if ((x - y) / 4.0) % 2 < 1 else second
    c.pattern(fn, m)
    c.shade_vertical(m, 3, 43, 1.0, 0.85)


def _mint(c, main, second):
    cx, cy, r = 22, 22, 18
    m = c.mask_circle(cx, cy, r)

    def fn(x, y):
        a = (math.atan2(y - cy, x - cx) + math.hypot(x - cx, y - cy) * 0.025) / (2 * math.pi)
        return main if (a * 8) % 1.0 < 0.5 else second
    c.pattern(fn, m, (cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1))
    c.circle(cx, cy, 5, fill=second)
    c.shade_sphere(cx, cy, r, m, dark=0.25)
    c.gloss(11, 9, 21, 15, alpha=160, mask=m)


def _drop(c, main, second):
    ccx, ccy, r = 22, 28, 13
    apex = (22, 4)
    d = ccy - apex[1]
    phi = math.acos(r / d)
    pts = [apex]
    # arc from one tangent point round the bottom to the other
    start = -math.pi / 2 + phi
    end = 3 * math.pi / 2 - phi
    for k in range(41):
        a = start + (end - start) * k / 40
        pts.append((ccx + math.cos(a) * r, ccy + math.sin(a) * r))
    m = c.mask_polygon(pts)
    c.polygon(pts, fill=main)
    c.shade_sphere(ccx, ccy - 3, 17, m, dark=0.35)
    c.circle(ccx + 2, ccy + 3, 6, fill=lighter(main, 0.35), mask=m, blur=2)
    c.gloss(14, 16, 20, 26, alpha=170, mask=m)


BONUS_KINDS = [_wrapped, _lollipop, _gumdrop, _heart, _starcandy, _jellybean, _cane, _mint, _drop]


def bonus_candies():
    out = {}
    for i in range(27):
        kind = BONUS_KINDS[i % 9]
        main, second = PALETTES[(i % 9 * 2 + i // 9 * 3) % len(PALETTES)]
        c = Canvas(BONUS_SIZE, BONUS_SIZE)
        kind(c, main, second)
        c.outline_shape(2.0)
        out["bonus (%d).png" % (i + 1)] = _sit_on_bottom(c.result())
    return out


def _sit_on_bottom(img):
    """Moves the drawing down so it touches the frame's bottom edge: a bonus candy is placed
    with its frame's bottom on the walking surface, and must not float above it."""
    box = img.getchannel("A").getbbox()
    shift = img.height - box[3]
    if shift <= 0:
        return img
    out = Image.new("RGBA", img.size, (0, 0, 0, 0))
    out.paste(img.crop((0, 0, img.width, img.height - shift)), (0, shift))
    return out


def candy_icon():
    """The currency: a pink and white wrapped sweet, tilted."""
    big = 44
    c = Canvas(big, big)
    _wrapped(c, (255, 80, 160, 255), WHITE)
    c.outline_shape(2.0)
    img = c.img.rotate(24, resample=Image.Resampling.BICUBIC, expand=True)
    img = img.crop(img.getchannel("A").getbbox())
    c2 = Canvas(ICON_SIZE, ICON_SIZE)
    fit = (ICON_SIZE - 2) * SS / max(img.size)
    scaled = img.convert("RGBa").resize((int(img.width * fit), int(img.height * fit)),
                                        Image.Resampling.BICUBIC).convert("RGBA")
    off = ((c2.img.width - scaled.width) // 2, (c2.img.height - scaled.height) // 2)
    lay = c2.layer()
    lay.paste(scaled, off)
    c2.over(lay)
    return c2.result()


def all_sweets():
    out = ball_candies()
    out.update(bonus_candies())
    out["candy.png"] = candy_icon()
    return out


