#!/usr/bin/python3
"""Assembles the deployable site (build-web/site/) from what emcc built and the media:

    index.html                 the page: the loading screen, the page's JavaScript inlined, and
                               a table of every file below (names, sizes, picture sizes)
    sw.js                      the service worker: precaches exactly this build, serves it offline
    index.<hash>.js/.wasm      the game (emcc's output)
    media-1.<hash>.bin         the media the first frame needs: every file that is neither a
                               picture nor a sound, and the pictures named --first
    media-2.<hash>.bin         every other picture and sound but the music, streamed after the
                               first frame in one request
    music/<loop>.<hash>.mp3    the music loops, one request each, fetched last (the loop the game
                               asks for first)
    manifest.<hash>.json, icons/<name>.<hash>.png
                               the web app manifest and its icons (web/icons/, made by the media
                               generator)

Beside every file that brotli makes smaller by a useful amount lies the same file compressed
(<name>.br, quality 11): a server that has precompressed files (scripts/web/serve.py, nginx's
brotli_static, Caddy's precompressed) sends it to a browser that accepts br. Those copies are no
files of the site's own: the service worker asks for the plain names and gets them decoded.

Every file but index.html and sw.js carries its content's hash in its name, and those two carry
the build's version (a hash of all the others and of themselves), so a browser never mixes two
builds: the service worker keeps one cache per version and serves index.html from it.

A media bundle is the files' bytes one after the other; the table in index.html gives each
file's path and size in order, so the page hands each file to the game as soon as its last byte
has arrived.

Usage: site.py --inputs build-web/site-inputs.json [--page DIR] [--out DIR]
(the inputs file is written by web/CMakeLists.txt; --page and --out override its folders)."""
import argparse
import brotli
import hashlib
import json
import os
import shutil
import struct
import sys

PICTURE, SOUND = (".png",), (".mp3",)
SKIPPED = ("README.md",)  # media/README.md describes the media; the game never reads it


def digest(data):
    return hashlib.sha256(data).hexdigest()[:12]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def png_size(data, name):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        sys.exit("site: %s is not a PNG" % name)
    return struct.unpack(">II", data[16:24])


def media_files(root):
    """Media paths relative to root, sorted, without the ones the game never reads."""
    out = []
    for folder, _, names in os.walk(root):
        for name in names:
            rel = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
            if rel not in SKIPPED:
                out.append(rel)
    return sorted(out)


class Site:
    def __init__(self, out):
        self.out = out
        self.files = []  # every precached name, relative to the site

    def put(self, name, data):
        """Writes data under name with its hash before the extension; returns the name."""
        base, ext = os.path.splitext(name)
        hashed = "%s.%s%s" % (base, digest(data), ext)
        path = os.path.join(self.out, hashed)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        self.files.append(hashed)
        return hashed


def bundle(site, name, root, mount, paths):
    """A media bundle of paths (relative to root): its table entry."""
    parts, table = [], []
    for rel in paths:
        data = read(os.path.join(root, rel))
        entry = {"path": mount + "/" + rel, "size": len(data)}
        if rel.endswith(PICTURE):
            entry["width"], entry["height"] = png_size(data, rel)
        parts.append(data)
        table.append(entry)
    data = b"".join(parts)
    return {"url": site.put(name, data), "size": len(data), "files": table}


# A .br copy is written when it saves at least this much: below it (the icons, a music loop that
# brotli hardly shrinks) the copy only doubles what a host stores.
BROTLI_MIN_SAVING, BROTLI_MIN_BYTES = 0.02, 1024


def precompress(out):
    """Writes <file>.br beside each file of the site that brotli makes worth it; returns the
    bytes a browser that accepts br downloads for the whole site."""
    total = 0
    for folder, _, names in os.walk(out):
        for name in sorted(names):
            if name.endswith(".br"):
                continue
            path = os.path.join(folder, name)
            data = read(path)
            packed = brotli.compress(data, quality=11)
            if len(data) - len(packed) >= max(BROTLI_MIN_BYTES, BROTLI_MIN_SAVING * len(data)):
                with open(path + ".br", "wb") as f:
                    f.write(packed)
                total += len(packed)
            else:
                total += len(data)
    return total


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--inputs", required=True)
    ap.add_argument("--page", help="emcc's output folder (index.js, index.wasm)")
    ap.add_argument("--out", help="the site folder to write (emptied first)")
    a = ap.parse_args()
    with open(a.inputs) as f:
        inputs = json.load(f)
    page = a.page or inputs["page"]
    out = a.out or inputs["out"]
    web, media, music_dir = inputs["web"], inputs["media"], inputs["music"]
    mount = inputs.get("mount", "/media")
    first = set(inputs.get("first", []))
    music = sorted(inputs.get("musicLoops", []))

    if os.path.isdir(out):
        shutil.rmtree(out)
    os.makedirs(out)
    site = Site(out)

    every = media_files(media)
    for rel in first | set(music):
        if rel not in every:
            sys.exit("site: %s is not in %s" % (rel, media))
    streamed_kinds = PICTURE + SOUND
    stage1 = [p for p in every if p in first or not p.endswith(streamed_kinds)]
    stage2 = [p for p in every if p not in stage1 and p not in music]

    table = {
        "boot": {
            "js": {"url": site.put("index.js", read(os.path.join(page, "index.js")))},
            "wasm": {"url": site.put("index.wasm", read(os.path.join(page, "index.wasm")))},
            "media": bundle(site, "media-1.bin", media, mount, stage1),
        },
        "stream": bundle(site, "media-2.bin", media, mount, stage2),
        "music": [],
    }
    for key in ("js", "wasm"):
        table["boot"][key]["size"] = os.path.getsize(os.path.join(out, table["boot"][key]["url"]))
    for rel in music:
        # The site's loops are the ones encoded for the web (scripts/web/music.py).
        data = read(os.path.join(music_dir, os.path.basename(rel)))
        table["music"].append({"path": mount + "/" + rel, "url": site.put("music/" + os.path.basename(rel), data),
                               "size": len(data)})

    icons = {}
    icon_dir = os.path.join(web, "icons")
    for name in sorted(os.listdir(icon_dir)):
        icons[name] = site.put("icons/" + name, read(os.path.join(icon_dir, name)))
    manifest = {
        "name": "Tavrilo Candy",
        "short_name": "Tavrilo",
        "description": "Tilt to steer a spinning candy down through the gaps.",
        "start_url": "./",
        "scope": "./",
        "id": "./",
        "display": "fullscreen",
        "orientation": "portrait",
        # The loading screen's ground and the icons' pink (tools/mediagen/icons.py).
        "background_color": "#eef3fa",
        "theme_color": "#ff96c8",
        "icons": [
            {"src": icons["icon-192.png"], "sizes": "192x192", "type": "image/png", "purpose": "any"},
            {"src": icons["icon-512.png"], "sizes": "512x512", "type": "image/png", "purpose": "any"},
            {"src": icons["icon-maskable-512.png"], "sizes": "512x512", "type": "image/png", "purpose": "maskable"},
        ],
    }
    manifest_name = site.put("manifest.json", (json.dumps(manifest, indent=1) + "\n").encode())

    page_js = "\n".join(read(os.path.join(web, "page", name)).decode() for name in inputs["pageScripts"])
    html = read(os.path.join(web, "index.html")).decode()
    sw = read(os.path.join(web, "sw.js")).decode()
    # The version: every hashed file's name, and the two files that carry the version.
    version = digest("\n".join(sorted(site.files) + [html, page_js, sw]).encode())
    replacements = {
        "{{VERSION}}": version, "{{MANIFEST}}": manifest_name, "{{FAVICON}}": icons["favicon-32.png"],
        "{{APPLE_TOUCH_ICON}}": icons["apple-touch-icon.png"],
        "{{SITE}}": json.dumps(dict(table, version=version), separators=(",", ":")),
        "{{PAGE_JS}}": page_js,
    }
    for key, value in replacements.items():
        if key not in html:
            sys.exit("site: web/index.html has no " + key)
        html = html.replace(key, value)
    with open(os.path.join(out, "index.html"), "w") as f:
        f.write(html)
    precached = ["index.html"] + sorted(site.files)
    sw = sw.replace("{{VERSION}}", version).replace("{{FILES}}", json.dumps(precached, indent=1))
    with open(os.path.join(out, "sw.js"), "w") as f:
        f.write(sw)
    with_br = precompress(out)
    print("site: build %s, %d files, first frame after %d KB, then %d KB streamed and %d KB of music;"
          " %d KB for a browser that takes brotli" % (
        version, len(precached) + 1,
        (table["boot"]["js"]["size"] + table["boot"]["wasm"]["size"] + table["boot"]["media"]["size"]) // 1024,
        table["stream"]["size"] // 1024, sum(m["size"] for m in table["music"]) // 1024, with_br // 1024))


if __name__ == "__main__":
    main()
