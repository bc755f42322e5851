#!/usr/bin/python3
"""Checks media/ against what the game names, and optionally draws a contact sheet.

    /usr/bin/python3 tools/check_media.py [--media DIR] [--contact OUT.png]

Checks: every file and sheet frame the code names exists; each plist parses, names its
texture, and its frame rectangles lie inside the texture without overlapping; the floor strip
starts at the sheet's top-left corner and is wide enough; Dot.png is one opaque white pixel;
pictures are RGBA PNGs; sounds are MP3 at 44.1 kHz within their length limits; the font loads;
the folder stays small. Exits 1 and lists the problems when anything is wrong.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import wave
import xml.etree.ElementTree as ET

from PIL import Image, ImageDraw, ImageFont

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

SHEETS = ["SpriteBatch/SpriteBatch.plist", "SpriteBatch/SpriteBatch_01.plist"]

FRAMES = (["candy_%02d.png" % i for i in range(5)]
          + ["bonus (%d).png" % i for i in range(1, 28)]
          + ["floorshadow.png", "leftborderedge.png", "leftcenteredge.png", "leftflooredge.png",
             "rightborderedge.png", "rightcenteredge.png", "rightflooredge.png",
             "btn_play.png", "btn_share.png", "btn_home.png", "btn_retry.png", "score_cover.png", "candy.png"])

PICTURES = ["Background/intro.png", "Background/mainmenu.png", "Background/leftborder.png",
            "Background/rightborder.png", "Texture/Dot.png", "Texture/btn_movie.png", "Texture/btn_video_2.png",
            "Texture/btn_interstitial_2.png", "Texture/logo_supersonic.png", "Texture/logo_nativeX.png",
            "Texture/logo_fyber.png", "Texture/logo_trialpay.png", "Texture/download.png"]

MUSIC = ["Sound/bg_bamboo.mp3", "Sound/bg_country.mp3", "Sound/bg_night.mp3", "Sound/bg_sea.mp3",
         "Sound/bg_snow.mp3"]
EFFECTS = ["Sound/button.mp3", "Sound/bonus.mp3", "Sound/dead_top.mp3", "Sound/dead_bottom.mp3",
           "Sound/land.mp3"]
FONT = "Fonts/Kimberley.ttf"

MIN_FLOOR_W = 800
MAX_TOTAL_BYTES = 8 * 1024 * 1024


def parse_rect(text):
    """'{{x,y},{w,h}}' -> (x, y, w, h) of ints."""
    nums = text.replace("{", " ").replace("}", " ").replace(",", " ").split()
    if len(nums) != 4:
        raise ValueError("bad frame rectangle %r" % text)
    return tuple(int(float(n)) for n in nums)


def _dict_items(d):
    kids = list(d)
    for k, v in zip(kids[0::2], kids[1::2]):
        if k.tag != "key":
            raise ValueError("dict entry without a key")
        yield k.text, v


def read_sheet(path):
    """Returns (texture file name, {frame name: (x, y, w, h)})."""
    root = ET.parse(path).getroot()
    top = root.find("dict")
    items = dict(_dict_items(top))
    frames = {}
    for name, fd in _dict_items(items["frames"]):
        fields = dict(_dict_items(fd))
        frames[name] = parse_rect(fields["frame"].text)
    meta = dict(_dict_items(items["metadata"]))
    return meta["textureFileName"].text, frames


def mp3_info(path):
    """(sample rate, seconds) from decoding the file with lame."""
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "d.wav")
        subprocess.run(["lame", "--quiet", "--decode", path, wav], check=True)
        with wave.open(wav) as w:
            return w.getframerate(), w.getnframes() / w.getframerate()


def check(media):
    problems = []
    frame_images = {}
    for plist in SHEETS:
        p = os.path.join(media, plist)
        if not os.path.exists(p):
            problems.append("missing sheet " + plist)
            continue
        try:
            tex_name, frames = read_sheet(p)
        except Exception as e:  # any parse failure is a problem to report, not a crash
            problems.append("%s does not parse: %s" % (plist, e))
            continue
        tex_path = os.path.join(os.path.dirname(p), tex_name)
        if not os.path.exists(tex_path):
            problems.append("%s names a missing texture %s" % (plist, tex_name))
            continue
        tex = Image.open(tex_path)
        if tex.mode != "RGBA":
            problems.append("%s is %s, not RGBA" % (tex_name, tex.mode))
        rects = list(frames.items())
        for name, (x, y, w, h) in rects:
            if w <= 0 or h <= 0 or x < 0 or y < 0 or x + w > tex.width or y + h > tex.height:
                problems.append("%s: frame %s %r lies outside %dx%d" % (plist, name, (x, y, w, h), tex.width, tex.height))
            if name in frame_images:
                problems.append("frame %s is in more than one sheet" % name)
            frame_images[name] = tex.crop((x, y, x + w, y + h))
        for i, (na, a) in enumerate(rects):
            for nb, b in rects[i + 1:]:
                if a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]:
                    problems.append("%s: frames %s and %s overlap" % (plist, na, nb))
        if "floorshadow.png" in frames:
            x, y, w, h = frames["floorshadow.png"]
            if (x, y) != (0, 0):
                problems.append("floorshadow.png must start at the sheet's top-left corner, is at %r" % ((x, y),))
            if w < MIN_FLOOR_W:
                problems.append("floorshadow.png is only %d wide" % w)
    for name in FRAMES:
        if name not in frame_images:
            problems.append("missing frame " + name)
    for name in PICTURES:
        p = os.path.join(media, name)
        if not os.path.exists(p):
            problems.append("missing picture " + name)
            continue
        im = Image.open(p)
        if im.format != "PNG" or im.mode != "RGBA":
            problems.append("%s is %s %s, not an RGBA PNG" % (name, im.format, im.mode))
    dot = os.path.join(media, "Texture/Dot.png")
    if os.path.exists(dot):
        im = Image.open(dot).convert("RGBA")
        if im.size != (1, 1) or im.getpixel((0, 0)) != (255, 255, 255, 255):
            problems.append("Texture/Dot.png must be one opaque white pixel")
    for name in MUSIC + EFFECTS:
        p = os.path.join(media, name)
        if not os.path.exists(p):
            problems.append("missing sound " + name)
            continue
        rate, secs = mp3_info(p)
        if rate != 44100:
            problems.append("%s is %d Hz" % (name, rate))
        if name in MUSIC and not (18 <= secs <= 32):
            problems.append("%s lasts %.1f s" % (name, secs))
        if name in EFFECTS and secs >= 1.0:
            problems.append("%s lasts %.2f s" % (name, secs))
        if name in MUSIC and os.path.getsize(p) > 500 * 1024:
            problems.append("%s is larger than 500 KB" % name)
    font = os.path.join(media, FONT)
    try:
        ImageFont.truetype(font, 40).getbbox("GAME OVER! 0123456789")
    except Exception as e:
        problems.append("%s does not load: %s" % (FONT, e))
    total = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(media) for f in fs)
    if total > MAX_TOTAL_BYTES:
        problems.append("media/ holds %d bytes" % total)
    return problems, frame_images, total


def contact_sheet(media, frame_images, out_path):
    items = [(n, frame_images[n]) for n in FRAMES if n in frame_images]
    for name in PICTURES:
        p = os.path.join(media, name)
        if os.path.exists(p):
            items.append((name, Image.open(p).convert("RGBA")))
    font = ImageFont.truetype(os.path.join(media, FONT), 13) if os.path.exists(os.path.join(media, FONT)) else None
    width, x, y, row_h, placed = 1600, 8, 8, 0, []
    for name, im in items:
        w = min(im.width, width - 16)
        h = im.height if w == im.width else int(im.height * w / im.width)
        if x + w > width - 8:
            x, y, row_h = 8, y + row_h + 24, 0
        placed.append((name, im, x, y, w, h))
        x += max(w, 90) + 12
        row_h = max(row_h, h)
    sheet = Image.new("RGBA", (width, y + row_h + 30), (120, 180, 230, 255))
    d = ImageDraw.Draw(sheet)
    for name, im, x, y, w, h in placed:
        if (w, h) != im.size:
            im = im.resize((w, h), Image.Resampling.LANCZOS)
        d.rectangle([x - 1, y - 1, x + w, y + h], outline=(90, 140, 200, 255))
        sheet.alpha_composite(im, (x, y))
        d.text((x, y + h + 3), os.path.basename(name), fill=(20, 20, 40, 255), font=font)
    sheet.save(out_path)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--media", default=os.path.join(REPO, "media"))
    ap.add_argument("--contact", help="write a contact sheet of every picture to this PNG")
    args = ap.parse_args()
    problems, frames, total = check(args.media)
    if args.contact:
        contact_sheet(args.media, frames, args.contact)
    for p in problems:
        print("PROBLEM:", p)
    print("%d frames, %d pictures, %d sounds checked; media/ is %.2f MB"
          % (len(frames), len(PICTURES), len(MUSIC) + len(EFFECTS), total / 1048576.0))
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
