#!/usr/bin/python3
"""Encodes the game's music loops for the browser site; web/CMakeLists.txt runs it and packs the
results under the names the game plays (media/Sound/bg_*.mp3), while media/ stays as it is.

    scripts/web/music.py [--media DIR] OUT_DIR NAME...    (NAME as the game names it: Sound/bg_sea.mp3)

The loops are our own synthesised music (tools/mediagen/music.py). The desktop files are constant
80 kbit/s MP3 at 44.1 kHz, 240 KB each: the five would be 1.2 MB of the site's 2 MB. The site
carries them as variable-rate MP3 (lame -V 8: MPEG-2 at 24 kHz, about 50 kbit/s, 150 KB each),
which SDL_mixer's MP3 decoder plays as it plays the others. Encoded from the generator's samples
they keep more of the music below 11 kHz than the desktop files do (about 27 dB of signal to
coding noise, against 23), and drop what lies above, a few hundredths of a percent of the loops'
energy. Encoded from the desktop files instead, the two encodings' noise adds up (22 dB).

So each NAME is rendered again and encoded as its desktop file was; when that gives the committed
file byte for byte, the web file is encoded from those samples. Otherwise (the committed file was
replaced by hand, or this lame encodes differently) the committed file is decoded and encoded
again, with a warning: the site still plays the music the desktop plays.

Results are cached in ${TC_WEB_MUSIC_CACHE:-${XDG_CACHE_HOME:-~/.cache}/tavrilo-candy/web-music},
one file per loop named by a hash of everything it is made from (this script, the generator, the
committed file, lame's version), so only the first build renders (about 10 s). OUT_DIR is left
holding exactly the NAMEs' files (by their base names). Needs lame (scripts/web/setup.sh).
"""
import argparse
import concurrent.futures
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tools"))
from mediagen import music, synth  # noqa: E402

WEB_OPTIONS = ["--quiet", "-m", "m", "-V", "8", "-q", "2", "--noreplaygain"]


def say(text):
    print("web-music: " + text, file=sys.stderr)


def lame(*args):
    subprocess.run(["lame"] + list(args), check=True)


def cache_key(name, committed, lame_version):
    h = hashlib.sha256()
    for path in (os.path.abspath(__file__), music.__file__, synth.__file__):
        with open(path, "rb") as f:
            h.update(f.read())
    for part in (committed, lame_version.encode(), name.encode(), " ".join(WEB_OPTIONS).encode()):
        h.update(len(part).to_bytes(8, "little"))
        h.update(part)
    return h.hexdigest()[:24]


def encode(job):
    """Makes the web file of `name` at `dst`; returns how (from the generator or the file)."""
    name, committed_path, dst = job
    with tempfile.TemporaryDirectory() as tmp:
        source = None
        if name in music.MUSIC:
            wav = os.path.join(tmp, "rendered.wav")
            synth.write_wav(wav, music.render(name))
            desktop = os.path.join(tmp, "desktop.mp3")
            lame(*music.lame_options(name), wav, desktop)
            with open(desktop, "rb") as a, open(committed_path, "rb") as b:
                if a.read() == b.read():
                    source = wav
        how = "from the generator's samples"
        if source is None:
            how = "from the committed file"
            say("%s is not what the generator makes here; encoding the committed file again" % name)
            source = os.path.join(tmp, "decoded.wav")
            lame("--quiet", "--decode", committed_path, source)
        encoded = os.path.join(tmp, "web.mp3")
        lame(*WEB_OPTIONS, source, encoded)
        # Into the cache under a temporary name first: a cache file is always a whole one.
        part = "%s.part-%d" % (dst, os.getpid())
        shutil.copyfile(encoded, part)
        os.replace(part, dst)
    return how


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--media", default=os.path.join(REPO, "media"), help="the committed media folder")
    ap.add_argument("out")
    ap.add_argument("names", nargs="+")
    a = ap.parse_args()
    if not shutil.which("lame"):
        sys.exit("web-music: lame is missing (scripts/web/setup.sh installs it)")
    version = subprocess.run(["lame", "--version"], capture_output=True, text=True, check=True).stdout
    version = version.splitlines()[0] if version else ""
    root = os.environ.get("TC_WEB_MUSIC_CACHE") or os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "tavrilo-candy", "web-music")
    os.makedirs(root, exist_ok=True)

    cached, todo = {}, []
    for name in a.names:
        committed = os.path.join(a.media, name)
        with open(committed, "rb") as f:
            data = f.read()
        path = os.path.join(root, cache_key(name, data, version) + ".mp3")
        cached[name] = (path, len(data))
        if not os.path.exists(path):
            todo.append((name, committed, path))
    hows = {}
    if todo:
        cores = os.cpu_count() or 1
        jobs = int(os.environ.get("TC_JOBS") or min(cores, 6))
        with concurrent.futures.ProcessPoolExecutor(max_workers=max(1, min(jobs, len(todo)))) as pool:
            for job, how in zip(todo, pool.map(encode, todo)):
                hows[job[0]] = how

    os.makedirs(a.out, exist_ok=True)
    wanted = {os.path.basename(n) for n in a.names}
    for stale in set(os.listdir(a.out)) - wanted:
        os.remove(os.path.join(a.out, stale))
    for name in a.names:
        path, desktop_size = cached[name]
        shutil.copyfile(path, os.path.join(a.out, os.path.basename(name)))
        say("%s: %d bytes (desktop %d), %s" % (name, os.path.getsize(path), desktop_size,
                                                hows.get(name, "cached")))


if __name__ == "__main__":
    main()
