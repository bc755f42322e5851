"""Small drawing kit on top of Pillow: supersampled shapes, gradients, shading and clean edges.

Every picture is drawn at SS times its final size and scaled down once (with premultiplied
alpha, so soft edges do not darken), which gives anti-aliased shapes from Pillow's plain
ImageDraw. Coordinates are image pixels of the FINAL picture, origin top-left, y down.
"""
import math

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

SS = 4  # supersampling factor

FONT_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

# Outline colour shared by every piece, so the whole game reads as one hand.
INK = (58, 30, 62, 255)


def rgba(c, a=255):
    return tuple(c[:3]) + ((c[3],) if len(c) > 3 else (a,))


def mix(c1, c2, t):
    return tuple(int(round(a + (b - a) * t)) for a, b in zip(c1, c2))


def lighter(c, t=0.35):
    return mix(rgba(c), (255, 255, 255, rgba(c)[3]), t)


def darker(c, t=0.3):
    return mix(rgba(c), (0, 0, 0, rgba(c)[3]), t)


class Canvas:
    """A supersampled RGBA drawing surface of final size w x h."""

    def __init__(self, w, h, bg=(0, 0, 0, 0), ss=SS):
        self.w, self.h, self.ss = w, h, ss
        self.img = Image.new("RGBA", (w * ss, h * ss), bg)

    # -- coordinates -------------------------------------------------------------------------
    def s(self, v):
        return v * self.ss

    def box(self, x0, y0, x1, y1):
        return [x0 * self.ss, y0 * self.ss, x1 * self.ss - 1, y1 * self.ss - 1]

    def pts(self, points):
        return [(x * self.ss, y * self.ss) for x, y in points]

    # -- layers ------------------------------------------------------------------------------
    def layer(self):
        return Image.new("RGBA", self.img.size, (0, 0, 0, 0))

    def over(self, layer, mask=None):
        """Alpha-composites a full-size layer (optionally clipped by an L mask) onto the canvas."""
        if mask is not None:
            a = ImageChops.multiply(layer.getchannel("A"), mask)
            layer = layer.copy()
            layer.putalpha(a)
        self.img = Image.alpha_composite(self.img, layer)

    def draw_on(self, fn, mask=None, blur=0):
        """Draws with fn(ImageDraw) on a fresh layer and composites it (so alpha blends)."""
        lay = self.layer()
        fn(ImageDraw.Draw(lay))
        if blur:
            lay = _blur(lay, blur * self.ss)
        self.over(lay, mask)

    # -- shapes (all composited) -------------------------------------------------------------
    def ellipse(self, x0, y0, x1, y1, fill=None, outline=None, width=0, mask=None, blur=0):
        self.draw_on(lambda d: d.ellipse(self.box(x0, y0, x1, y1), fill=fill, outline=outline,
                                         width=int(width * self.ss)), mask, blur)

    def circle(self, cx, cy, r, **kw):
        self.ellipse(cx - r, cy - r, cx + r, cy + r, **kw)

    def rrect(self, x0, y0, x1, y1, r, fill=None, outline=None, width=0, mask=None, blur=0):
        lay = _padded_rrect("RGBA", self.img.size, self.box(x0, y0, x1, y1), r * self.ss, fill, outline,
                            int(width * self.ss))
        if blur:
            lay = _blur(lay, blur * self.ss)
        self.over(lay, mask)

    def rect(self, x0, y0, x1, y1, fill, mask=None):
        self.draw_on(lambda d: d.rectangle(self.box(x0, y0, x1, y1), fill=fill), mask)

    def polygon(self, points, fill=None, outline=None, width=0, mask=None, blur=0):
        def fn(d):
            d.polygon(self.pts(points), fill=fill)
            if outline and width:
                d.line(self.pts(points + points[:1]), fill=outline, width=int(width * self.ss), joint="curve")
        self.draw_on(fn, mask, blur)

    def line(self, points, fill, width, mask=None, round_caps=True):
        def fn(d):
            d.line(self.pts(points), fill=fill, width=int(width * self.ss), joint="curve")
            if round_caps:
                r = width * self.ss / 2
                for x, y in self.pts([points[0], points[-1]]):
                    d.ellipse([x - r, y - r, x + r, y + r], fill=fill)
        self.draw_on(fn, mask)

    def text(self, cx, cy, txt, size, fill, font=FONT_BOLD, stroke=0, stroke_fill=None, anchor="mm"):
        f = ImageFont.truetype(font, int(size * self.ss))
        self.draw_on(lambda d: d.text((cx * self.ss, cy * self.ss), txt, font=f, fill=fill, anchor=anchor,
                                      stroke_width=int(stroke * self.ss), stroke_fill=stroke_fill))

    def text_width(self, txt, size, font=FONT_BOLD):
        f = ImageFont.truetype(font, int(size * self.ss))
        b = f.getbbox(txt)
        return (b[2] - b[0]) / self.ss

    # -- masks -------------------------------------------------------------------------------
    def mask_ellipse(self, x0, y0, x1, y1):
        m = Image.new("L", self.img.size, 0)
        ImageDraw.Draw(m).ellipse(self.box(x0, y0, x1, y1), fill=255)
        return m

    def mask_circle(self, cx, cy, r):
        return self.mask_ellipse(cx - r, cy - r, cx + r, cy + r)

    def mask_rrect(self, x0, y0, x1, y1, r):
        return _padded_rrect("L", self.img.size, self.box(x0, y0, x1, y1), r * self.ss, 255, None, 0)

    def mask_polygon(self, points):
        m = Image.new("L", self.img.size, 0)
        ImageDraw.Draw(m).polygon(self.pts(points), fill=255)
        return m

    def alpha_mask(self):
        return self.img.getchannel("A")

    # -- fills -------------------------------------------------------------------------------
    def pattern(self, fn, mask, region=None):
        """Fills the masked area pixel by pixel: fn(x, y) -> RGBA, x and y in final pixels.
        region limits the work to a box (final pixels) around the mask."""
        x0, y0, x1, y1 = region or (0, 0, self.w, self.h)
        X0, Y0, X1, Y1 = int(x0 * self.ss), int(y0 * self.ss), int(math.ceil(x1 * self.ss)), int(math.ceil(y1 * self.ss))
        X0, Y0 = max(0, X0), max(0, Y0)
        X1, Y1 = min(self.img.width, X1), min(self.img.height, Y1)
        lay = self.layer()
        px = lay.load()
        mk = mask.load()
        inv = 1.0 / self.ss
        for Y in range(Y0, Y1):
            y = (Y + 0.5) * inv
            for X in range(X0, X1):
                if mk[X, Y]:
                    px[X, Y] = fn((X + 0.5) * inv, y)
        self.over(lay, mask)

    def vgradient(self, mask, top, bottom, y0=0, y1=None):
        y1 = self.h if y1 is None else y1
        lay = self.layer()
        d = ImageDraw.Draw(lay)
        for Y in range(lay.height):
            t = min(1.0, max(0.0, (Y / self.ss - y0) / max(1e-6, (y1 - y0))))
            d.line([(0, Y), (lay.width, Y)], fill=mix(rgba(top), rgba(bottom), t))
        self.over(lay, mask)

    def shade_sphere(self, cx, cy, r, mask, light=(-0.45, -0.55), dark=0.42, rim=0.2):
        """Darkens a disc like a lit sphere (light from the top-left); keeps colours bright."""
        lx, ly = light
        lz = math.sqrt(max(0.0, 1 - lx * lx - ly * ly))
        sh = Image.new("L", self.img.size, 255)
        px = sh.load()
        R = r * self.ss
        CX, CY = cx * self.ss, cy * self.ss
        for Y in range(max(0, int(CY - R)), min(sh.height, int(CY + R) + 1)):
            for X in range(max(0, int(CX - R)), min(sh.width, int(CX + R) + 1)):
                nx, ny = (X - CX) / R, (Y - CY) / R
                d2 = nx * nx + ny * ny
                if d2 >= 1:
                    continue
                nz = math.sqrt(1 - d2)
                lam = max(0.0, nx * lx + ny * ly + nz * lz)
                v = (1 - dark) + dark * lam
                v -= rim * (d2 ** 4)  # a touch of darkening right at the rim
                px[X, Y] = max(0, min(255, int(255 * v)))
        self._multiply(sh, mask)

    def shade_vertical(self, mask, y0, y1, top=1.0, bottom=0.72):
        sh = Image.new("L", self.img.size, 255)
        d = ImageDraw.Draw(sh)
        for Y in range(int(y0 * self.ss), int(y1 * self.ss)):
            t = (Y / self.ss - y0) / max(1e-6, y1 - y0)
            d.line([(0, Y), (sh.width, Y)], fill=int(255 * (top + (bottom - top) * t)))
        self._multiply(sh, mask)

    def _multiply(self, shade, mask):
        rgb = self.img.convert("RGB")
        shaded = ImageChops.multiply(rgb, Image.merge("RGB", (shade, shade, shade)))
        out = Image.composite(shaded, rgb, mask)
        out.putalpha(self.img.getchannel("A"))
        self.img = out

    def gloss(self, x0, y0, x1, y1, alpha=150, mask=None, blur=0.6):
        """A soft white highlight ellipse."""
        self.ellipse(x0, y0, x1, y1, fill=(255, 255, 255, alpha), mask=mask, blur=blur)

    def outline_shape(self, width, color=INK):
        """Draws a uniform outline of the given width around everything drawn so far."""
        grow = self.img.getchannel("A")
        steps = max(1, int(round(width * self.ss / 2)))  # each 5x5 max filter grows the shape by 2 px
        for _ in range(steps):
            grow = grow.filter(ImageFilter.MaxFilter(5))
        ring = Image.new("RGBA", self.img.size, rgba(color))
        ring.putalpha(grow)
        self.img = Image.alpha_composite(ring, self.img)

    def drop_shadow(self, dx, dy, blur, alpha=90):
        a = self.img.getchannel("A")
        sh = Image.new("RGBA", self.img.size, (40, 20, 50, 0))
        sa = a.point(lambda v: v * alpha // 255)
        sh.putalpha(sa)
        sh = ImageChops.offset(sh, int(dx * self.ss), int(dy * self.ss))
        sh = sh.filter(ImageFilter.GaussianBlur(blur * self.ss))
        self.img = Image.alpha_composite(sh, self.img)

    # -- result ------------------------------------------------------------------------------
    def result(self):
        small = self.img.convert("RGBa").resize((self.w, self.h), Image.Resampling.BOX).convert("RGBA")
        return bleed(small)


def _blur(img, radius):
    """Gaussian blur with premultiplied alpha, so soft edges keep their colour."""
    return img.convert("RGBa").filter(ImageFilter.GaussianBlur(radius)).convert("RGBA")


def _padded_rrect(mode, size, box, radius, fill, outline, width):
    """Pillow's rounded_rectangle leaves gaps when the box starts at a negative coordinate, so
    the shape is drawn on a larger image shifted into positive coordinates and cropped back."""
    pad = int(max(0, -min(box[0], box[1])) + 1)
    w, h = size
    big = Image.new(mode, (w + 2 * pad, h + 2 * pad), 0)
    b = [box[0] + pad, box[1] + pad, box[2] + pad, box[3] + pad]
    ImageDraw.Draw(big).rounded_rectangle(b, radius=radius, fill=fill, outline=outline, width=width)
    return big.crop((pad, pad, pad + w, pad + h))


def bleed(img):
    """Gives fully transparent pixels the colour of their visible neighbours (alpha stays 0),
    so linear filtering at a sprite's edge never blends towards black."""
    a = img.getchannel("A")
    if a.getextrema()[1] == 0:
        return img
    seen = a.point(lambda v: 255 if v > 0 else 0)
    work = img.copy()
    work.putalpha(seen)  # every visible pixel counts fully in the neighbour average
    near = work.convert("RGBa").filter(ImageFilter.GaussianBlur(2)).convert("RGBA")
    out = Image.composite(img, near, seen)
    out.putalpha(a)
    return out
