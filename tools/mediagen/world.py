"""The playing field: the floor strip and its end caps, the two walls, the menu/game background
and the intro picture.

Floor geometry the gameplay relies on (points = pixels): the strip is FLOOR_H high and the
walking surface (top of the icing) lies 20 points above its bottom edge, i.e. on image row
FLOOR_H - 20. End caps are CAP_H high and are placed 2 points below the strip's bottom edge,
so the same surface lies on their image row CAP_H - 22.
"""
import math
import random

from PIL import Image, ImageDraw

from .candies import WHITE, _star
from .draw import INK, SS, Canvas, mix

FLOOR_W = 2048   # wider than any visible canvas width, so every segment shows floor
FLOOR_H = 26
SURFACE_FROM_BOTTOM = 20
SURFACE_ROW = FLOOR_H - SURFACE_FROM_BOTTOM  # 6

CAP_H = 30
CAP_SURFACE_ROW = CAP_H - 2 - SURFACE_FROM_BOTTOM  # 8
GAP_CAP_W = 14    # caps that stick out into a 100-point gap (keeps a 72-point clear gap)
WALL_CAP_W = 20   # caps that sit over the wall

WALL_W = 22       # 17 points of pillar plus a soft shadow on the playfield side
WALL_PILLAR = 17
CANVAS_H = 1136

ICING = (255, 112, 172, 255)
ICING_LIGHT = (255, 190, 222, 255)
BISCUIT_TOP = (232, 164, 78, 255)
BISCUIT_BOTTOM = (186, 110, 46, 255)
CHOC = (120, 66, 46, 255)
SHADOW = (60, 30, 70)


def _icing_edge(x, phase=0.0):
    """Lower edge of the icing (rows below the surface) at column x: a gentle wave with drips."""
    w = 2.4 + 1.3 * math.sin(x / 9.0 + phase) + 0.8 * math.sin(x / 3.7 + 1.3 * phase)
    drip = max(0.0, math.sin(x / 23.0 + phase * 2.1)) ** 12 * 5.0
    return w + drip + 2.8


def floor_strip():
    c = Canvas(FLOOR_W, FLOOR_H)
    top, bottom = SURFACE_ROW, FLOOR_H - 2.4
    body = c.mask_rrect(-4, top, FLOOR_W + 4, bottom, 0)
    c.vgradient(body, BISCUIT_TOP, BISCUIT_BOTTOM, top, bottom)
    rnd = random.Random(7)
    x = 6
    while x < FLOOR_W:  # baked dimples of the biscuit
        y = 16.5 + rnd.uniform(-0.8, 0.8)
        c.circle(x, y, 1.3, fill=(150, 86, 36, 255))
        c.circle(x + 0.4, y + 0.5, 0.7, fill=(244, 190, 110, 200))
        x += 16 + rnd.randint(0, 6)
    pts = [(-4, top)] + [(x, top + _icing_edge(x)) for x in range(-4, FLOOR_W + 5, 2)] + [(FLOOR_W + 4, top)]
    c.polygon(pts, fill=ICING)
    c.rect(-4, top + 0.9, FLOOR_W + 4, top + 1.9, fill=ICING_LIGHT)
    # sprinkles on the icing
    x = 9
    cols = [(255, 255, 255, 255), (90, 200, 255, 255), (255, 226, 70, 255), (120, 220, 120, 255)]
    while x < FLOOR_W:
        y = top + 2.6 + rnd.uniform(0, 0.8)
        ang = rnd.uniform(-0.6, 0.6)
        dx, dy = math.cos(ang) * 1.4, math.sin(ang) * 1.4
        c.line([(x - dx, y - dy), (x + dx, y + dy)], cols[rnd.randint(0, 3)], 0.9)
        x += 7 + rnd.randint(0, 7)
    c.rect(-4, top, FLOOR_W + 4, top + 0.9, fill=INK)            # crisp walking surface
    c.rect(-4, bottom - 0.9, FLOOR_W + 4, bottom, fill=INK)      # underside of the biscuit
    shadow = c.mask_rrect(-4, bottom, FLOOR_W + 4, FLOOR_H, 0)
    lay = c.layer()
    d = ImageDraw.Draw(lay)
    for Y in range(int(bottom * SS), FLOOR_H * SS):
        t = (Y / SS - bottom) / (FLOOR_H - bottom)
        d.line([(0, Y), (lay.width, Y)], fill=SHADOW + (int(120 * (1 - t) ** 1.5),))
    c.over(lay, shadow)
    return c.result()


def _cap(width, flat_on_left, wall):
    """An end cap of the floor. Its flat side joins the strip; the other side is rounded."""
    c = Canvas(width, CAP_H)
    top = CAP_SURFACE_ROW - (1.5 if wall else 0)
    bottom = CAP_H - 2 - 2.4
    ext = 12  # the flat side runs past the picture's edge so no outline shows there
    x0, x1 = (-ext, width - 1.2) if flat_on_left else (1.2, width + ext)
    r = 7 if not wall else 6
    body = c.mask_rrect(x0, top, x1, bottom + 2, r)
    c.vgradient(body, CHOC if wall else BISCUIT_TOP, mix(CHOC, (0, 0, 0, 255), 0.25) if wall else BISCUIT_BOTTOM,
                top, bottom + 2)
    ic = c.mask_rrect(x0, top, x1, top + 7.5, r)
    pts = [(x0, top)] + [(x, top + _icing_edge(x, phase=1.7 if flat_on_left else 0.4))
                          for x in [x0 + k * 0.5 for k in range(int((x1 - x0) * 2) + 1)]] + [(x1, top)]
    c.polygon(pts, fill=ICING, mask=body)
    c.rrect(x0 + 1.5, top + 0.9, x1 - 1.5, top + 1.9, 0.5, fill=ICING_LIGHT, mask=ic)
    if wall:  # a white sugar rivet holds the floor in the wall
        cx = width / 2
        c.circle(cx, top + 12.5, 3, fill=WHITE)
        c.circle(cx - 0.8, top + 11.7, 1.1, fill=(255, 255, 255, 255))
    c.rrect(x0, top, x1, bottom + 2, r, outline=INK, width=1.1)
    # soft shadow under the cap
    c.ellipse(x0 + 2, bottom + 1, x1 - 2, CAP_H + 0.5, fill=SHADOW + (80,), blur=0.8)
    return c.result()


def floor_pieces():
    gap_l = _cap(GAP_CAP_W, flat_on_left=True, wall=False)
    gap_r = _cap(GAP_CAP_W, flat_on_left=False, wall=False)
    return {
        "floorshadow.png": floor_strip(),
        # extends left from the segment's start into the left wall (anchor (1, 0))
        "leftborderedge.png": _cap(WALL_CAP_W, flat_on_left=False, wall=True),
        # extend right from the segment's end into a gap (anchor (0, 0))
        "leftflooredge.png": gap_l,
        "leftcenteredge.png": gap_l.copy(),
        # extends right from the segment's end into the right wall (anchor (0, 0))
        "rightborderedge.png": _cap(WALL_CAP_W, flat_on_left=True, wall=True),
        # extend left from the segment's start into a gap (anchor (1, 0))
        "rightflooredge.png": gap_r,
        "rightcenteredge.png": gap_r.copy(),
    }


# ----------------------------------------------------------------------------------------------
# Walls: candy-cane pillars, drawn directly at 1x (they are long and simple).

def _wall(left):
    c = Canvas(WALL_W, CANVAS_H)
    px0, px1 = (0, WALL_PILLAR) if left else (WALL_W - WALL_PILLAR, WALL_W)
    pillar = c.mask_rrect(px0 - (3 if left else 0), -3, px1 + (0 if left else 3), CANVAS_H + 3, 0)
    red = (228, 40, 62, 255)

    def stripe(x, y):
        u = (y + (x if left else -x)) / 14.0
        return red if u % 2 < 1 else WHITE
    c.pattern(stripe, pillar)
    # cylinder shading across the pillar
    sh = Image.new("L", c.img.size, 255)
    d = ImageDraw.Draw(sh)
    for X in range(int(px0 * SS), int(px1 * SS)):
        t = (X / SS - px0) / WALL_PILLAR
        v = 0.78 + 0.22 * math.sin(math.pi * (0.15 + 0.8 * t))
        d.line([(X, 0), (X, sh.height)], fill=int(255 * v))
    c._multiply(sh, pillar)
    hx = px0 + WALL_PILLAR * (0.32 if left else 0.5)
    c.rect(hx, 0, hx + 2.2, CANVAS_H, fill=(255, 255, 255, 90))
    edge = px1 - 1.4 if left else px0
    c.rect(edge, 0, edge + 1.4, CANVAS_H, fill=INK)
    # shadow cast on the playfield
    lay = c.layer()
    d = ImageDraw.Draw(lay)
    s0, s1 = (px1, WALL_W) if left else (0, px0)
    for X in range(int(s0 * SS), int(s1 * SS)):
        t = (X / SS - s0) / (s1 - s0)
        if not left:
            t = 1 - t
        d.line([(X, 0), (X, lay.height)], fill=SHADOW + (int(90 * (1 - t) ** 2),))
    c.over(lay)
    return c.result()


def walls():
    return {"Background/leftborder.png": _wall(True), "Background/rightborder.png": _wall(False)}


# ----------------------------------------------------------------------------------------------
# Background of the menu and the game: sky, clouds and candy hills (800 x 1136, centred, so it
# covers any visible width up to 800 points).

BG_W, BG_H = 800, 1136


def _cloud(c, cx, cy, s, alpha=235):
    puffs = [(-1.0, 0.15, 0.55), (-0.45, -0.2, 0.75), (0.25, -0.3, 0.85), (0.9, 0.05, 0.6), (0.0, 0.25, 0.7)]
    lay = Canvas(c.w, c.h, ss=c.ss)
    for dx, dy, r in puffs:
        lay.circle(cx + dx * s, cy + dy * s, r * s, fill=(255, 255, 255, 255))
    lay.rect(cx - 0.9 * s, cy + 0.2 * s, cx + 0.95 * s, cy + 0.6 * s, fill=(255, 255, 255, 255))
    m = lay.alpha_mask()
    under = Canvas(c.w, c.h, ss=c.ss)
    under.vgradient(m, (255, 255, 255, 255), (214, 232, 252, 255), cy - 0.6 * s, cy + 0.7 * s)
    layer = under.img
    a = layer.getchannel("A").point(lambda v: v * alpha // 255)
    layer.putalpha(a)
    c.over(layer)


def _hill_points(y_base, amp, period, phase, w):
    return [(x, y_base - amp * (0.6 * math.sin(x / period + phase) + 0.4 * math.sin(x / (period * 0.53) + phase * 1.7)))
            for x in range(-10, w + 11, 4)]


def background():
    c = Canvas(BG_W, BG_H, ss=2)
    full = c.mask_rrect(-2, -2, BG_W + 2, BG_H + 2, 0)
    c.vgradient(full, (86, 178, 250, 255), (168, 222, 255, 255), 0, 620)
    lower = c.mask_rrect(-2, 620, BG_W + 2, BG_H + 2, 0)
    c.vgradient(lower, (168, 222, 255, 255), (255, 222, 240, 255), 620, 960)
    # a soft sun glow
    c.circle(640, 150, 120, fill=(255, 250, 220, 90), blur=30)
    c.circle(640, 150, 46, fill=(255, 246, 200, 230), blur=3)
    for cx, cy, s, a in [(150, 120, 60, 240), (560, 300, 48, 225), (250, 520, 40, 200), (690, 640, 52, 210),
                         (80, 780, 44, 200), (470, 820, 36, 190)]:
        _cloud(c, cx, cy, s, a)
    # twinkles
    rnd = random.Random(3)
    for _ in range(26):
        x, y = rnd.uniform(20, BG_W - 20), rnd.uniform(40, 880)
        r = rnd.uniform(3, 6)
        _star(c, x, y, r, r * 0.38, (255, 255, 255, rnd.randint(120, 200)), points=4, rot=0)
    # far hills: pink icing mountains
    far = _hill_points(948, 36, 70, 0.5, BG_W)
    far_poly = far + [(BG_W + 10, BG_H + 2), (-10, BG_H + 2)]
    c.polygon(far_poly, fill=(250, 170, 206, 255))
    cap = [(x, y + 12 + 4 * math.sin(x / 11.0)) for x, y in far]
    c.polygon(far + cap[::-1], fill=(255, 246, 250, 255))
    # lollipop trees on the far hills
    for x in (60, 215, 410, 585, 745):
        y = [p for p in far if p[0] >= x][0][1] + 10
        c.rect(x - 2, y - 62, x + 2, y, fill=(255, 250, 245, 255))
        m = c.mask_circle(x, y - 72, 19)
        col = [(255, 96, 150, 255), (130, 200, 255, 255), (255, 200, 70, 255), (150, 220, 120, 255),
               (200, 140, 255, 255)][(x // 7) % 5]

        def spiral(px, py, x=x, y=y, col=col):
            dx, dy = px - x, py - (y - 72)
            v = (math.atan2(dy, dx) / (2 * math.pi) + math.hypot(dx, dy) / 19 * 1.3) % 1.0
            return col if v < 0.5 else (255, 255, 255, 255)
        c.pattern(spiral, m, (x - 20, y - 92, x + 20, y - 52))
        c.circle(x, y - 72, 19.5, outline=(140, 70, 120, 160), width=1.5)
    # near hills: mint meringue
    near = _hill_points(1030, 26, 55, 2.0, BG_W)
    c.polygon(near + [(BG_W + 10, BG_H + 2), (-10, BG_H + 2)], fill=(122, 214, 168, 255))
    c.polygon([(x, y + 1) for x, y in near] + [(x, y + 7) for x, y in near[::-1]], fill=(196, 246, 214, 255))
    # gumdrops along the front
    rnd = random.Random(11)
    gum_cols = [(255, 90, 140, 255), (255, 180, 40, 255), (120, 130, 255, 255), (255, 120, 70, 255)]
    for i, x in enumerate(range(40, BG_W, 92)):
        x += rnd.randint(-14, 14)
        y = 1100 + rnd.randint(-8, 8)
        col = gum_cols[i % 4]
        c.ellipse(x - 26, y - 30, x + 26, y + 30, fill=col, mask=c.mask_rrect(x - 30, y - 34, x + 30, y, 0))
        c.ellipse(x - 14, y - 25, x - 4, y - 12, fill=(255, 255, 255, 120), blur=1.5)
        for k in range(5):
            c.circle(x - 15 + k * 7, y - 6 - (k % 2) * 8, 1.4, fill=(255, 255, 255, 200))
    c.rect(-2, 1118, BG_W + 2, BG_H + 2, fill=(120, 66, 46, 255))
    c.rect(-2, 1116, BG_W + 2, 1119, fill=(255, 112, 172, 255))
    img = c.result()
    img.putalpha(255)
    return {"Background/mainmenu.png": img}


# ----------------------------------------------------------------------------------------------
# Intro: the title picture on the intro scene's light background.

INTRO_BG = (238, 243, 250)


def intro(font_path):
    size = 480
    c = Canvas(size, size, bg=INTRO_BG + (255,))
    cx, cy = 240, 190
    # a big wrapped peppermint
    for side in (-1, 1):
        x_in, x_out = cx + side * 78, cx + side * 170
        pts = [(x_in, cy - 22), (x_out, cy - 80), (x_out - side * 16, cy), (x_out, cy + 80), (x_in, cy + 22)]
        c.polygon(pts, fill=(255, 150, 200, 255), outline=INK, width=5)
        for k in (-1, 1):
            c.line([(x_in + side * 20, cy + k * 14), (x_out - side * 22, cy + k * 52)], (232, 100, 160, 255), 3)
    r = 100
    m = c.mask_circle(cx, cy, r)
    red = (232, 36, 58, 255)

    def fn(x, y):
        dx, dy = x - cx, y - cy
        v = (math.atan2(dy, dx) / (2 * math.pi) * 8 + math.hypot(dx, dy) / r * 0.9) % 1.0
        return red if v < 0.5 else WHITE
    c.pattern(fn, m, (cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1))
    c.circle(cx, cy, 16, fill=red)
    c.shade_sphere(cx, cy, r, m, dark=0.35)
    c.gloss(cx - 70, cy - 80, cx - 10, cy - 40, alpha=170, mask=m, blur=3)
    c.circle(cx, cy, r + 2, outline=INK, width=6)
    c.drop_shadow(0, 8, 6, alpha=70)
    c.text(240, 362, "Tavrilo Candy", 66, (255, 96, 160, 255), font=font_path, stroke=5, stroke_fill=INK)
    c.text(240, 432, "an Ostrevant game", 26, (110, 110, 140, 255), font=font_path)
    img = c.result()
    img.putalpha(255)
    return {"Background/intro.png": img}


