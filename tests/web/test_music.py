"""scripts/web/music.py: the site's music loops, encoded again from the generator's samples when the
committed file is the generator's, from the committed file when it is not, and kept in a cache."""
import os
import shutil
import subprocess
import tempfile
import unittest
import wave

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SCRIPT = os.path.join(ROOT, "scripts", "web", "music.py")
MEDIA = os.path.join(ROOT, "media")
LOOP = "Sound/bg_night.mp3"


def first_frame(data):
    """(MPEG version, sample rate, mono, VBR header) of the first MP3 frame."""
    i = data.index(b"\xff")
    while not (data[i] == 0xFF and data[i + 1] & 0xE0 == 0xE0):
        i = data.index(b"\xff", i + 1)
    b1, b2, b3 = data[i + 1], data[i + 2], data[i + 3]
    version = {3: "1", 2: "2", 0: "2.5"}[(b1 >> 3) & 3]
    assert (b1 >> 1) & 3 == 1, "not layer III"
    rates = {"1": (44100, 48000, 32000), "2": (22050, 24000, 16000), "2.5": (11025, 12000, 8000)}
    tag = data[i:i + 200]
    return version, rates[version][(b2 >> 2) & 3], (b3 >> 6) == 3, b"Xing" in tag


class SiteMusic(unittest.TestCase):
    def setUp(self):
        if not shutil.which("lame"):
            self.skipTest("lame is not installed (scripts/web/setup.sh)")
        self.tmp = tempfile.mkdtemp(prefix="tc-web-music-")
        self.env = dict(os.environ, TC_WEB_MUSIC_CACHE=os.path.join(self.tmp, "cache"))

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def run_script(self, out, media=MEDIA):
        r = subprocess.run(["/usr/bin/python3", SCRIPT, "--media", media, out, LOOP], env=self.env,
                           capture_output=True, text=True, check=True)
        with open(os.path.join(out, os.path.basename(LOOP)), "rb") as f:
            return f.read(), r.stderr

    def decoded_seconds(self, data):
        mp3, wav = os.path.join(self.tmp, "x.mp3"), os.path.join(self.tmp, "x.wav")
        with open(mp3, "wb") as f:
            f.write(data)
        subprocess.run(["lame", "--quiet", "--decode", mp3, wav], check=True)
        with wave.open(wav) as w:
            return w.getnframes() / w.getframerate()

    def test_the_generators_loop_is_encoded_lighter_from_its_samples_and_then_cached(self):
        out = os.path.join(self.tmp, "out")
        os.makedirs(out)
        with open(os.path.join(out, "bg_removed.mp3"), "wb") as f:
            f.write(b"left from an earlier build")
        web, log = self.run_script(out)
        self.assertIn("from the generator's samples", log)
        self.assertEqual(os.listdir(out), ["bg_night.mp3"])
        self.assertEqual(first_frame(web), ("2", 24000, True, True))  # MPEG-2, 24 kHz, mono, VBR
        desktop = os.path.getsize(os.path.join(MEDIA, LOOP))
        self.assertLess(len(web), desktop * 0.7)
        self.assertAlmostEqual(self.decoded_seconds(web), 24.0, places=2)

        again, log = self.run_script(out)
        self.assertIn("cached", log)
        self.assertEqual(again, web)

    def test_a_committed_loop_the_generator_does_not_make_is_encoded_from_the_file(self):
        media = os.path.join(self.tmp, "media")
        os.makedirs(os.path.join(media, "Sound"))
        # Another loop's file under this loop's name, as if the music had been replaced by hand.
        shutil.copyfile(os.path.join(MEDIA, "Sound/bg_sea.mp3"), os.path.join(media, LOOP))
        web, log = self.run_script(os.path.join(self.tmp, "out"), media)
        self.assertIn("is not what the generator makes here", log)
        self.assertIn("from the committed file", log)
        self.assertEqual(first_frame(web), ("2", 24000, True, True))
        generators, _ = self.run_script(os.path.join(self.tmp, "out-generator"))
        self.assertNotEqual(web, generators)
        self.assertAlmostEqual(self.decoded_seconds(web), 24.0, places=2)


if __name__ == "__main__":
    unittest.main(verbosity=2)
