#!/usr/bin/env python3
"""Makes the Windows .exe's icon from our own media: the candy ball of the game's sprite sheet
(frame candy_00.png of media/SpriteBatch/SpriteBatch.plist), centred on a transparent square and
scaled to the sizes Windows shows (16 to 128 pixels), written as one .ico with ImageMagick.

    icon.py MEDIA_DIR OUT.ico"""
import plistlib
import re
import subprocess
import sys

FRAME = "candy_00.png"
SIZES = [16, 24, 32, 48, 64, 128]  # the sheet draws the ball at 60 px: no 256


def main():
    media, out = sys.argv[1], sys.argv[2]
    with open(f"{media}/SpriteBatch/SpriteBatch.plist", "rb") as f:
        sheet = plistlib.load(f)
    rect = sheet["frames"][FRAME]["frame"]
    x, y, w, h = (int(n) for n in re.findall(r"-?\d+", rect)[:4])
    picture = f"{media}/SpriteBatch/{sheet['metadata']['textureFileName']}"
    side = max(w, h)
    # One crop, padded square; each size resampled from it.
    cmd = ["convert", picture, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-background", "none",
           "-gravity", "center", "-extent", f"{side}x{side}"]
    for size in SIZES:
        cmd += ["(", "-clone", "0", "-resize", f"{size}x{size}", ")"]
    cmd += ["-delete", "0", out]
    subprocess.run(cmd, check=True)


if __name__ == "__main__":
    main()
