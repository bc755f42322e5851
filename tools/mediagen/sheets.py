"""Packs frames into sprite sheets and writes the XML property lists the engine reads.

Frames are placed unrotated and untrimmed with PADDING transparent pixels between them; the
plist gives each frame's rectangle in sheet pixels, origin at the sheet's top-left corner.
"""
from xml.sax.saxutils import escape

from PIL import Image

PADDING = 2


def pack(frames, width, pinned=None):
    """Shelf packing. frames: {name: image}. pinned: {name: (x, y)} placed first, as given
    (used for the floor strip, which must start at the sheet's top-left corner).
    Returns ({name: (x, y, w, h)}, sheet height)."""
    rects = {}
    shelf_y = 0
    for name, (x, y) in (pinned or {}).items():
        im = frames[name]
        if x + im.width > width:
            raise ValueError("%s does not fit in a %d px wide sheet" % (name, width))
        rects[name] = (x, y, im.width, im.height)
        shelf_y = max(shelf_y, y + im.height + PADDING)
    rest = [n for n in frames if n not in rects]
    rest.sort(key=lambda n: (-frames[n].height, n))  # tall first keeps shelves tight
    x, shelf_h = 0, 0
    for name in rest:
        im = frames[name]
        if im.width > width:
            raise ValueError("%s is wider than the sheet" % name)
        if x + im.width > width:
            shelf_y += shelf_h + PADDING
            x, shelf_h = 0, 0
        rects[name] = (x, shelf_y, im.width, im.height)
        x += im.width + PADDING
        shelf_h = max(shelf_h, im.height)
    return rects, shelf_y + shelf_h


def compose(frames, rects, width, height):
    sheet = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    for name, (x, y, _w, _h) in rects.items():
        sheet.paste(frames[name], (x, y))
    return sheet


def plist_text(rects, texture_file):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<plist version="1.0">', '<dict>', '    <key>frames</key>', '    <dict>']
    for name in sorted(rects, key=_natural):
        x, y, w, h = rects[name]
        lines += ['        <key>%s</key>' % escape(name),
                  '        <dict>',
                  '            <key>frame</key>',
                  '            <string>{{%d,%d},{%d,%d}}</string>' % (x, y, w, h),
                  '        </dict>']
    lines += ['    </dict>', '    <key>metadata</key>', '    <dict>',
              '        <key>textureFileName</key>', '        <string>%s</string>' % escape(texture_file),
              '    </dict>', '</dict>', '</plist>', '']
    return "\n".join(lines)


def _natural(name):
    """Sort key that puts "bonus (2).png" before "bonus (10).png"."""
    out, num = [], ""
    for ch in name:
        if ch.isdigit():
            num += ch
        else:
            if num:
                out.append((1, int(num), ""))
                num = ""
            out.append((0, 0, ch))
    if num:
        out.append((1, int(num), ""))
    return out
