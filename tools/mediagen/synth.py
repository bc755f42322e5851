"""A tiny pure-Python synthesiser: instruments that render one note into a list of floats
(44.1 kHz mono, roughly -1..1), a looping mixer and a small room reverb.

Everything is deterministic: noise comes from random.Random objects with fixed seeds.
"""
import math
import random
import struct
import wave
from array import array

SR = 44100
TWO_PI = 2.0 * math.pi

_NOTE = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def midi(name):
    """'A4' -> 69, 'F#5', 'Bb3'."""
    letter, rest = name[0].upper(), name[1:]
    shift = 0
    while rest and rest[0] in "#b":
        shift += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return 12 * (int(rest) + 1) + _NOTE[letter] + shift


def freq(name_or_midi):
    m = midi(name_or_midi) if isinstance(name_or_midi, str) else name_or_midi
    return 440.0 * 2.0 ** ((m - 69) / 12.0)


def parse_line(text):
    """'E5:1 C5:.5 r:1' -> [(note or None, beats)]."""
    out = []
    for tok in text.split():
        n, b = tok.split(":")
        out.append((None if n == "r" else n, float(b)))
    return out


# ----------------------------------------------------------------------------------------------
# Envelopes and instruments. Each returns a list of samples; dur is the held length in seconds.

def _adsr(n_total, attack, release_start, release, sustain_fn=None):
    a = max(1, int(attack * SR))
    rs = int(release_start * SR)
    r = max(1, int(release * SR))
    env = [0.0] * n_total
    for i in range(n_total):
        if i < a:
            v = i / a
        else:
            v = sustain_fn(i) if sustain_fn else 1.0
        if i >= rs:
            v *= max(0.0, 1.0 - (i - rs) / r)
        env[i] = v
    return env


def pluck(f, dur, decay=1.2, bright=0.6, seed=1, release=0.08):
    """Karplus-Strong string with an all-pass tuner, so high notes stay in tune."""
    rnd = random.Random(seed)
    period = SR / f
    n_line = int(period - 0.5)
    frac = period - 0.5 - n_line
    if frac < 0.15:
        n_line -= 1
        frac += 1.0
    c = (1.0 - frac) / (1.0 + frac)
    line = [rnd.uniform(-1.0, 1.0) for _ in range(n_line)]
    # soften the excitation: a duller string for low 'bright'
    k = 1.0 - 0.85 * (1.0 - bright)
    prev = 0.0
    for i in range(n_line):
        prev = prev + k * (line[i] - prev)
        line[i] = prev
    g = math.exp(-period / (SR * decay))
    total = int((dur + release) * SR)
    out = [0.0] * total
    idx = 0
    px = ap_x1 = ap_y1 = 0.0
    rel_start = int(dur * SR)
    rel_len = max(1, int(release * SR))
    for i in range(total):
        x = line[idx]
        avg = 0.5 * (x + px)
        px = x
        ap = c * avg + ap_x1 - c * ap_y1
        ap_x1 = avg
        ap_y1 = ap
        line[idx] = g * ap
        if i >= rel_start:
            x *= max(0.0, 1.0 - (i - rel_start) / rel_len)
        out[i] = x
        idx += 1
        if idx == n_line:
            idx = 0
    return out


def fm_bell(f, dur, ratio=3.5, index=2.0, decay=0.8, index_decay=0.25, release=0.05, attack=0.002):
    total = int((dur + release) * SR)
    out = [0.0] * total
    wc, wm = TWO_PI * f / SR, TWO_PI * f * ratio / SR
    env, idx = 1.0, index
    ke = math.exp(-1.0 / (SR * decay))
    ki = math.exp(-1.0 / (SR * index_decay))
    sin = math.sin
    a = max(1, int(attack * SR))
    rs, rl = int(dur * SR), max(1, int(release * SR))
    for i in range(total):
        v = sin(wc * i + idx * sin(wm * i)) * env
        if i < a:
            v *= i / a
        if i >= rs:
            v *= max(0.0, 1.0 - (i - rs) / rl)
        out[i] = v
        env *= ke
        idx *= ki
    return out


def flute(f, dur, vibrato=0.004, breath=0.06, seed=2, attack=0.06, release=0.12, harmonics=(1.0, 0.22, 0.07)):
    rnd = random.Random(seed)
    total = int((dur + release) * SR)
    out = [0.0] * total
    sin = math.sin
    ph = 0.0
    base = TWO_PI * f / SR
    lp = 0.0
    a = max(1, int(attack * SR))
    rs, rl = int(dur * SR), max(1, int(release * SR))
    vib_w = TWO_PI * 5.2 / SR
    for i in range(total):
        depth = vibrato * min(1.0, i / (0.25 * SR))
        ph += base * (1.0 + depth * sin(vib_w * i))
        v = 0.0
        for h, amp in enumerate(harmonics, 1):
            v += amp * sin(ph * h)
        lp += 0.08 * (rnd.uniform(-1.0, 1.0) - lp)
        v += breath * lp * 6.0
        e = 1.0
        if i < a:
            e = i / a
        if i >= rs:
            e *= max(0.0, 1.0 - (i - rs) / rl)
        out[i] = v * e
    return out


def fiddle(f, dur, seed=3, attack=0.04, release=0.1):
    """A bowed, slightly nasal lead: a few saw harmonics with vibrato."""
    return flute(f, dur, vibrato=0.006, breath=0.015, seed=seed, attack=attack, release=release,
                 harmonics=(1.0, 0.5, 0.33, 0.22, 0.12, 0.07))


_PAD_TABLE = None


def _pad_table():
    global _PAD_TABLE
    if _PAD_TABLE is None:
        n = 4096
        _PAD_TABLE = [math.sin(TWO_PI * i / n) + 0.18 * math.sin(2 * TWO_PI * i / n)
                      + 0.06 * math.sin(3 * TWO_PI * i / n) for i in range(n)]
    return _PAD_TABLE


def pad(freqs, dur, attack=0.35, release=0.4, detune=0.004):
    """Soft chord: two slightly detuned voices per note from a wavetable."""
    tab = _pad_table()
    mask = len(tab) - 1
    total = int((dur + release) * SR)
    out = [0.0] * total
    incs = []
    for f in freqs:
        for d in (-detune, detune):
            incs.append(len(tab) * f * (1 + d) / SR)
    phases = [i * 997.0 for i in range(len(incs))]
    a = max(1, int(attack * SR))
    rs, rl = int(dur * SR), max(1, int(release * SR))
    scale = 1.0 / len(incs)
    for i in range(total):
        v = 0.0
        for j in range(len(incs)):
            p = phases[j] + incs[j]
            phases[j] = p
            v += tab[int(p) & mask]
        e = 1.0
        if i < a:
            e = i / a
        if i >= rs:
            e *= max(0.0, 1.0 - (i - rs) / rl)
        out[i] = v * e * scale
    return out


def bass(f, dur, decay=0.9, release=0.06):
    total = int((dur + release) * SR)
    out = [0.0] * total
    w = TWO_PI * f / SR
    sin = math.sin
    env = 1.0
    k = math.exp(-1.0 / (SR * decay))
    a = int(0.004 * SR)
    rs, rl = int(dur * SR), max(1, int(release * SR))
    for i in range(total):
        v = sin(w * i) + 0.3 * sin(2 * w * i) + 0.08 * sin(3 * w * i)
        e = env
        if i < a:
            e *= i / a
        if i >= rs:
            e *= max(0.0, 1.0 - (i - rs) / rl)
        out[i] = v * e
        env = env * k if env > 0.35 else env * (k ** 0.3)  # quick thump, then a held tail
    return out


# -- percussion --------------------------------------------------------------------------------

def kick(f0=120.0, f1=45.0, dur=0.22):
    total = int(dur * SR)
    out = [0.0] * total
    ph = 0.0
    for i in range(total):
        t = i / SR
        f = f1 + (f0 - f1) * math.exp(-t / 0.03)
        ph += TWO_PI * f / SR
        out[i] = math.sin(ph) * math.exp(-t / 0.09)
    return out


def noise_hit(dur, decay, seed, hp=0.6, tone=None, tone_amp=0.0, attack=0.001):
    """Filtered noise burst; hp 0..1 moves it from dull to hissy. Optional tonal body."""
    rnd = random.Random(seed)
    total = int(dur * SR)
    out = [0.0] * total
    lp = prev = 0.0
    a = max(1, int(attack * SR))
    for i in range(total):
        t = i / SR
        n = rnd.uniform(-1.0, 1.0)
        lp += 0.35 * (n - lp)
        hi = n - prev
        prev = n
        v = hp * hi * 0.6 + (1 - hp) * lp
        if tone:
            v += tone_amp * math.sin(TWO_PI * tone * t)
        e = math.exp(-t / decay)
        if i < a:
            e *= i / a
        out[i] = v * e
    return out


def wood_block(f=880.0, dur=0.12):
    total = int(dur * SR)
    return [(math.sin(TWO_PI * f * i / SR) + 0.5 * math.sin(TWO_PI * f * 1.58 * i / SR)) * math.exp(-i / (SR * 0.025))
            for i in range(total)]


def taiko(dur=0.6):
    total = int(dur * SR)
    hit = noise_hit(dur, 0.05, seed=41, hp=0.1)
    out = [0.0] * total
    ph = 0.0
    for i in range(total):
        t = i / SR
        f = 58 + 40 * math.exp(-t / 0.05)
        ph += TWO_PI * f / SR
        out[i] = math.sin(ph) * math.exp(-t / 0.25) + 0.35 * hit[i]
    return out


def sleigh(seed=5, dur=0.25):
    """A shake of small bells: several short high partials plus hiss, with a quick tremolo."""
    rnd = random.Random(seed)
    total = int(dur * SR)
    out = noise_hit(dur, 0.06, seed=seed, hp=0.95)
    partials = [(rnd.uniform(3800, 6400), rnd.uniform(0.2, 0.5), rnd.uniform(0.0, 0.02)) for _ in range(5)]
    for f, amp, delay in partials:
        d = int(delay * SR)
        for i in range(d, total):
            t = (i - d) / SR
            out[i] += amp * math.sin(TWO_PI * f * t) * math.exp(-t / 0.07)
    for i in range(total):
        out[i] *= 0.75 + 0.25 * math.sin(TWO_PI * 28 * i / SR)
    return out


# ----------------------------------------------------------------------------------------------
# Mixing

class Mix:
    """A buffer of fixed length. With loop=True, whatever runs past the end wraps round to the
    start, so the last notes' tails sound over the first beat and the loop joins seamlessly."""

    def __init__(self, seconds, loop=True):
        self.n = int(round(seconds * SR))
        self.loop = loop
        self.buf = array("d", bytes(8 * self.n))

    def add(self, t, samples, gain=1.0):
        start = int(round(t * SR))
        buf, n = self.buf, self.n
        for i, v in enumerate(samples):
            j = start + i
            if j >= n:
                if not self.loop:
                    break
                j %= n
            buf[j] += v * gain

    def room(self, wet=0.18, combs=((1687, 0.62), (2053, 0.58), (2399, 0.55)), ap=(347, 0.6)):
        """Schroeder-style reverb on the whole mix. For a loop it is run twice round the buffer so
        the reverb tail of the end is already in the start (steady state of the looped tune)."""
        src = self.buf
        n = self.n
        passes = 2 if self.loop else 1
        wet_sig = array("d", bytes(8 * n))
        for delay, fb in combs:
            line = [0.0] * delay
            k = 0
            for p in range(passes):
                last = p == passes - 1
                for i in range(n):
                    y = line[k]
                    line[k] = src[i] + fb * y
                    k += 1
                    if k == delay:
                        k = 0
                    if last:
                        wet_sig[i] += y
        delay, g = ap
        line = [0.0] * delay
        k = 0
        out = array("d", bytes(8 * n))
        for p in range(passes):
            last = p == passes - 1
            for i in range(n):
                x = wet_sig[i] / len(combs)
                d = line[k]
                y = -g * x + d
                line[k] = x + g * y
                k += 1
                if k == delay:
                    k = 0
                if last:
                    out[i] = src[i] + wet * y
        self.buf = out

    def finish(self, peak=0.89, rms_target=None, edge_fade=0.004):
        """Normalises (to a peak, or to an RMS level with a soft limiter), fades edge_fade
        seconds in and out at the ends (0 for a loop: its end already runs into its start; the
        MP3s carry LAME's gapless header, which SDL_mixer honours) and returns 16-bit samples."""
        buf = self.buf
        top = max(1e-9, max(abs(v) for v in buf))
        if rms_target:
            rms = math.sqrt(sum(v * v for v in buf) / len(buf))
            scale = rms_target / max(1e-9, rms)
        else:
            scale = peak / top
        out = array("h", bytes(2 * self.n))
        f = int(edge_fade * SR)
        for i, v in enumerate(buf):
            v *= scale
            if abs(v) > 0.7:  # soft knee limiter
                s = 1.0 if v > 0 else -1.0
                v = s * (0.7 + 0.3 * math.tanh((abs(v) - 0.7) / 0.3))
            if i < f:
                v *= i / f
            elif i >= self.n - f:
                v *= (self.n - 1 - i) / f
            out[i] = int(max(-32767, min(32767, round(v * 32767))))
        return out


def write_wav(path, samples16):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(SR)
        w.writeframes(struct.pack("<%dh" % len(samples16), *samples16))
