"""Buttons, the score panel, the ad offer buttons, the ad network badges and the 1-pixel dot."""
import math

from PIL import Image

from .candies import WHITE
from .draw import INK, Canvas, darker, lighter

PLAY_SIZE = 220
ROUND_SIZE = 120
SCORE_COVER = (420, 260)
AD_BUTTON = (170, 120)
LOGO = (260, 80)
LOGO_FYBER = (360, 112)  # shown at half size in the offer list, so drawn larger
# The TrialPay row shows its logo at 0.85 from 95 points into the row, as far in as the Fyber rows,
# but its status text ("Offer Wall is ready", right-aligned at 535) starts near 293. Drawn 212 x 66
# it covers 180 x 56 points like the Fyber badges above it and ends at 275, clear of the text.
LOGO_TRIALPAY = (212, 66)
DOWNLOAD = 90


def _round_button(size, body, icon_fn):
    c = Canvas(size, size)
    cx = cy = size / 2
    r = size / 2 - 3
    c.circle(cx, cy + 2.5, r, fill=(60, 30, 70, 90), blur=1.5)       # contact shadow
    c.circle(cx, cy, r, fill=INK)
    c.circle(cx, cy, r - size * 0.025, fill=WHITE)                      # white rim
    inner = r - size * 0.075
    m = c.mask_circle(cx, cy, inner)
    c.vgradient(m, lighter(body, 0.15), darker(body, 0.18), cy - inner, cy + inner)
    c.circle(cx, cy + inner * 0.1, inner * 0.92, fill=lighter(body, 0.08), mask=m, blur=size * 0.03)
    icon_fn(c, cx, cy, inner)
    c.ellipse(cx - inner * 0.72, cy - inner * 0.92, cx + inner * 0.72, cy - inner * 0.12,
              fill=(255, 255, 255, 70), mask=m, blur=size * 0.01)
    return c.result()


def _icon_shadowed(c, draw_fn, dy):
    """Draws an icon twice: a dark copy a little lower, then the white icon."""
    draw_fn(c, (80, 30, 70, 110), dy)
    draw_fn(c, WHITE, 0)


def _play_icon(c, cx, cy, r):
    def tri(c, col, dy):
        s = r * 0.52
        pts = [(cx - s * 0.55, cy - s + dy), (cx + s * 0.95, cy + dy), (cx - s * 0.55, cy + s + dy)]
        c.polygon(pts, fill=col, outline=col, width=r * 0.12)
    _icon_shadowed(c, tri, r * 0.06)


def _share_icon(c, cx, cy, r):
    a, b, d = (cx + r * 0.36, cy - r * 0.4), (cx - r * 0.38, cy), (cx + r * 0.36, cy + r * 0.4)

    def glyph(c, col, dy):
        sh = lambda p: (p[0], p[1] + dy)
        c.line([sh(a), sh(b), sh(d)], col, r * 0.13)
        for p in (a, b, d):
            c.circle(p[0], p[1] + dy, r * 0.2, fill=col)
    _icon_shadowed(c, glyph, r * 0.07)


def _home_icon(c, cx, cy, r):
    def glyph(c, col, dy):
        s = r * 0.55
        roof = [(cx, cy - s * 1.0 + dy), (cx + s * 1.05, cy - s * 0.05 + dy), (cx - s * 1.05, cy - s * 0.05 + dy)]
        c.polygon(roof, fill=col, outline=col, width=r * 0.08)
        c.rrect(cx - s * 0.72, cy - s * 0.2 + dy, cx + s * 0.72, cy + s * 0.85 + dy, s * 0.1, fill=col)
        if col == WHITE:  # door
            c.rrect(cx - s * 0.22, cy + s * 0.25, cx + s * 0.22, cy + s * 0.86, s * 0.16, fill=(70, 170, 80, 255))
    _icon_shadowed(c, glyph, r * 0.07)


def _retry_icon(c, cx, cy, r):
    def glyph(c, col, dy):
        rr = r * 0.45
        pts = [(cx + math.cos(math.radians(a)) * rr, cy + dy + math.sin(math.radians(a)) * rr)
               for a in range(-60, 211, 6)]
        c.line(pts, col, r * 0.16)
        end = pts[0]
        ang = math.radians(-60)
        tx, ty = -math.sin(ang), math.cos(ang)       # tangent, direction of travel reversed
        nx, ny = math.cos(ang), math.sin(ang)
        hw = r * 0.26
        tip = (end[0] - tx * hw * 1.1, end[1] - ty * hw * 1.1)
        c.polygon([tip, (end[0] + nx * hw, end[1] + ny * hw), (end[0] - nx * hw, end[1] - ny * hw)],
                  fill=col, outline=col, width=r * 0.05)
    _icon_shadowed(c, glyph, r * 0.07)


def buttons():
    return {
        "btn_play.png": _round_button(PLAY_SIZE, (255, 76, 146, 255), _play_icon),
        "btn_share.png": _round_button(ROUND_SIZE, (56, 140, 240, 255), _share_icon),
        "btn_home.png": _round_button(ROUND_SIZE, (76, 196, 92, 255), _home_icon),
        "btn_retry.png": _round_button(ROUND_SIZE, (255, 156, 34, 255), _retry_icon),
    }


def score_cover():
    w, h = SCORE_COVER
    c = Canvas(w, h)
    x0, y0, x1, y1 = 4, 3, w - 4, h - 7
    c.rrect(x0, y0 + 5, x1, y1 + 5, 36, fill=(60, 30, 70, 90), blur=2)
    c.rrect(x0, y0, x1, y1, 36, fill=INK)
    border = c.mask_rrect(x0 + 3, y0 + 3, x1 - 3, y1 - 3, 33)
    pink = (255, 106, 168, 255)

    def stripes(x, y):
        return pink if ((x + y) / 11.0) % 2 < 1 else WHITE
    c.pattern(stripes, border)
    c.rrect(x0 + 17, y0 + 17, x1 - 17, y1 - 17, 22, fill=INK)
    inner = c.mask_rrect(x0 + 19, y0 + 19, x1 - 19, y1 - 19, 20)
    c.vgradient(inner, (255, 251, 238, 255), (255, 236, 206, 255), y0 + 19, y1 - 19)
    c.rrect(x0 + 30, y0 + 26, x1 - 30, y0 + 44, 9, fill=(255, 255, 255, 130))
    return {"score_cover.png": c.result()}


def _ad_button(body, icon_fn):
    w, h = AD_BUTTON
    c = Canvas(w, h)
    c.rrect(3, 6, w - 3, h - 1, 26, fill=(60, 30, 70, 90), blur=1.5)
    c.rrect(3, 2, w - 3, h - 5, 26, fill=INK)
    c.rrect(6, 5, w - 6, h - 8, 23, fill=WHITE)
    m = c.mask_rrect(11, 10, w - 11, h - 13, 18)
    c.vgradient(m, lighter(body, 0.18), darker(body, 0.18), 10, h - 13)
    icon_fn(c, w / 2, (h - 5) / 2 + 1)
    c.rrect(18, 13, w - 18, 40, 13, fill=(255, 255, 255, 60), mask=m)
    return c.result()


def _film_icon(c, cx, cy):
    def glyph(c, col, dy):
        c.rrect(cx - 34, cy - 14 + dy, cx + 34, cy + 28 + dy, 6, fill=col)                      # board
        c.polygon([(cx - 36, cy - 20 + dy), (cx + 32, cy - 36 + dy), (cx + 35, cy - 24 + dy),
                   (cx - 33, cy - 8 + dy)], fill=col)                                              # clapper
        if col == WHITE:
            for k in range(4):
                x = cx - 26 + k * 17
                c.polygon([(x, cy - 18 - k * 4), (x + 8, cy - 20 - k * 4), (x + 3, cy - 10 - k * 4),
                           (x - 5, cy - 8 - k * 4)], fill=INK)
                c.polygon([(x - 4, cy - 14), (x + 4, cy - 14), (x + 9, cy - 5), (x + 1, cy - 5)], fill=INK)
            c.circle(cx, cy + 13, 8, fill=(240, 70, 80, 255))
    _icon_shadowed(c, glyph, 3)


def _video_icon(c, cx, cy):
    def glyph(c, col, dy):
        c.rrect(cx - 40, cy - 28 + dy, cx + 40, cy + 26 + dy, 10, fill=col)
        c.rect(cx - 14, cy + 26 + dy, cx + 14, cy + 32 + dy, fill=col)
        if col == WHITE:
            c.rrect(cx - 33, cy - 21, cx + 33, cy + 19, 6, fill=(120, 70, 210, 255))
            c.polygon([(cx - 9, cy - 13), (cx + 15, cy - 1), (cx - 9, cy + 11)], fill=WHITE, outline=WHITE, width=3)
    _icon_shadowed(c, glyph, 3)


def _ad_icon(c, cx, cy):
    c.text(cx, cy + 3 + 3, "AD", 54, (100, 40, 20, 110))
    c.text(cx, cy + 3, "AD", 54, WHITE)


def ad_buttons():
    return {
        "Texture/btn_movie.png": _ad_button((240, 66, 78, 255), _film_icon),
        "Texture/btn_video_2.png": _ad_button((150, 88, 232, 255), _video_icon),
        "Texture/btn_interstitial_2.png": _ad_button((255, 148, 28, 255), _ad_icon),
    }


def _badge(size, body, text_parts, text_size):
    """Plain lettering of a network name on a rounded badge. text_parts: [(text, colour)]."""
    w, h = size
    c = Canvas(w, h)
    r = h * 0.28
    c.rrect(2, 3, w - 2, h - 1, r, fill=(60, 30, 70, 80), blur=1)
    c.rrect(2, 1, w - 2, h - 3, r, fill=INK)
    c.rrect(2 + h * 0.05, 1 + h * 0.05, w - 2 - h * 0.05, h - 3 - h * 0.05, r * 0.85, fill=body)
    total = sum(c.text_width(t, text_size) for t, _ in text_parts) + 2 * (len(text_parts) - 1)
    x = w / 2 - total / 2
    for t, col in text_parts:
        tw = c.text_width(t, text_size)
        c.text(x, (h - 2) / 2, t, text_size, col, anchor="lm")
        x += tw + 2
    return c.result()


def logos():
    ink_dark = (40, 36, 60, 255)
    return {
        "Texture/logo_supersonic.png": _badge(LOGO, (255, 206, 48, 255), [("Super", ink_dark), ("Sonic", (220, 40, 60, 255))], 34),
        "Texture/logo_nativeX.png": _badge(LOGO, (36, 58, 96, 255), [("Native", WHITE), ("X", (255, 150, 40, 255))], 40),
        "Texture/logo_fyber.png": _badge(LOGO_FYBER, (250, 250, 252, 255), [("fyber", (20, 20, 28, 255))], 68),
        "Texture/logo_trialpay.png": _badge(LOGO_TRIALPAY, (30, 168, 226, 255), [("Trial", WHITE), ("Pay", (255, 236, 120, 255))],
                                          36),
    }


def download_icon():
    s = DOWNLOAD
    c = Canvas(s, s)
    cx = cy = s / 2
    r = s / 2 - 3
    c.circle(cx, cy + 2, r, fill=(60, 30, 70, 90), blur=1)
    c.circle(cx, cy, r, fill=INK)
    c.circle(cx, cy, r - 2.5, fill=WHITE)
    m = c.mask_circle(cx, cy, r - 6)
    c.vgradient(m, (110, 220, 110, 255), (40, 160, 70, 255), cy - r, cy + r)

    def glyph(c, col, dy):
        c.rrect(cx - 7, cy - 24 + dy, cx + 7, cy + 2 + dy, 3, fill=col)
        c.polygon([(cx - 18, cy - 2 + dy), (cx + 18, cy - 2 + dy), (cx, cy + 16 + dy)], fill=col, outline=col, width=3)
        c.line([(cx - 22, cy + 12 + dy), (cx - 22, cy + 22 + dy), (cx + 22, cy + 22 + dy), (cx + 22, cy + 12 + dy)],
               col, 6)
    _icon_shadowed(c, glyph, 2)
    c.ellipse(cx - 22, cy - 32, cx + 22, cy - 8, fill=(255, 255, 255, 60), mask=m)
    return {"Texture/download.png": c.result()}


def dot():
    return {"Texture/Dot.png": Image.new("RGBA", (1, 1), (255, 255, 255, 255))}


def all_ui():
    out = {}
    for fn in (buttons, score_cover, ad_buttons, logos, download_icon, dot):
        out.update(fn())
    return out


