#!/usr/bin/python3
"""Generates every picture, sprite sheet, sound and the font file of Tavrilo Candy into media/,
and the web app's icons into web/icons/.

    /usr/bin/python3 tools/make_media.py              # everything
    /usr/bin/python3 tools/make_media.py --only pictures,font
    /usr/bin/python3 tools/make_media.py --out /tmp/media --icons-out /tmp/icons

Needs Debian's python3-pil, lame and the fonts-comic-neue package. The output is committed, so
the build never runs this. The result is the same on every run (fixed seeds, no clock).
"""
import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from mediagen import candies, icons, music, sheets, synth, ui, world  # noqa: E402
from mediagen.font import woff_to_sfnt  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

FONT_WOFF = "/usr/share/fonts-comic-neue/woff/ComicNeue-Bold.woff"
FONT_COPYRIGHT = "/usr/share/doc/fonts-comic-neue/copyright"
FONT_OUT = "Fonts/Kimberley.ttf"
FONT_LICENSE_OUT = "Fonts/LICENSE-ComicNeue.txt"

SHEET1 = "SpriteBatch/SpriteBatch"      # floor pieces and everything that moves in a run
SHEET2 = "SpriteBatch/SpriteBatch_01"   # buttons, panels and the currency icon
SHEET1_W = world.FLOOR_W
SHEET2_W = 1024


def _save_png(img, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.save(path, format="PNG", optimize=True)


def make_font(out):
    path = os.path.join(out, FONT_OUT)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(FONT_WOFF, "rb") as f:
        data = woff_to_sfnt(f.read())
    with open(path, "wb") as f:
        f.write(data)
    shutil.copyfile(FONT_COPYRIGHT, os.path.join(out, FONT_LICENSE_OUT))
    print("font:", FONT_OUT, len(data), "bytes")
    return path


def _write_sheet(out, base, frames, width, pinned=None):
    rects, height = sheets.pack(frames, width, pinned)
    img = sheets.compose(frames, rects, width, height)
    png = base + ".png"
    _save_png(img, os.path.join(out, png))
    with open(os.path.join(out, base + ".plist"), "w", encoding="utf-8") as f:
        f.write(sheets.plist_text(rects, os.path.basename(png)))
    print("sheet: %s.plist %dx%d, %d frames" % (base, width, height, len(rects)))


def make_pictures(out, font_path):
    sweets = candies.all_sweets()
    floor = world.floor_pieces()
    game = {n: im for n, im in sweets.items() if n != "candy.png"}
    game.update(floor)
    _write_sheet(out, SHEET1, game, SHEET1_W, pinned={"floorshadow.png": (0, 0)})
    ui_pictures = ui.all_ui()
    interface = {n: im for n, im in ui_pictures.items() if "/" not in n}
    interface["candy.png"] = sweets["candy.png"]
    _write_sheet(out, SHEET2, interface, SHEET2_W)
    plain = {n: im for n, im in ui_pictures.items() if "/" in n}
    plain.update(world.walls())
    plain.update(world.background())
    plain.update(world.intro(font_path))
    for name, img in sorted(plain.items()):
        _save_png(img, os.path.join(out, name))
        print("picture:", name, "%dx%d" % img.size)


def _render_sound(job):
    name, out = job
    samples = music.render(name)
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "sound.wav")
        synth.write_wav(wav, samples)
        dst = os.path.join(out, name)
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        subprocess.run(["lame"] + music.lame_options(name) + [wav, dst], check=True)
    return name, len(samples) / synth.SR, os.path.getsize(dst)


def make_sounds(out, jobs_max):
    jobs = [(n, out) for n in list(music.MUSIC) + list(music.EFFECTS)]
    with concurrent.futures.ProcessPoolExecutor(max_workers=jobs_max) as pool:
        for name, secs, size in pool.map(_render_sound, jobs):
            print("sound: %s %.2f s, %d KB" % (name, secs, size // 1024))


def make_icons(out):
    for name, img in sorted(icons.all_icons().items()):
        path = os.path.join(out, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        indexed, alpha = icons.to_palette(img)
        extra = {"transparency": alpha} if alpha else {}
        indexed.save(path, format="PNG", optimize=True, **extra)
        print("icon:", name, "%dx%d" % img.size)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", default=os.path.join(REPO, "media"))
    ap.add_argument("--icons-out", default=os.path.join(REPO, "web", "icons"))
    ap.add_argument("--only", default="font,pictures,sounds,icons",
                    help="comma-separated parts: font, pictures, sounds, icons")
    ap.add_argument("--jobs", type=int, default=min(10, os.cpu_count() or 1))
    args = ap.parse_args()
    parts = set(p.strip() for p in args.only.split(",") if p.strip())
    unknown = parts - {"font", "pictures", "sounds", "icons"}
    if unknown:
        ap.error("unknown part(s): " + ", ".join(sorted(unknown)))
    out = os.path.abspath(args.out)
    font_path = os.path.join(out, FONT_OUT)
    if "font" in parts or not os.path.exists(font_path):
        font_path = make_font(out)
    if "pictures" in parts:
        make_pictures(out, font_path)
    if "sounds" in parts:
        make_sounds(out, args.jobs)
    if "icons" in parts:
        make_icons(os.path.abspath(args.icons_out))


if __name__ == "__main__":
    main()
