"""The five looping music tracks and the five short effects, composed here note by note.

Each tune is a whole number of bars long and is mixed into a looping buffer, so the last notes'
tails and the reverb ring on into the first beat: the track repeats without a seam.
"""
import math
import random

from . import synth as s
from .synth import SR, Mix, freq, midi, parse_line


def _play_line(mix, lines, t0, sec_per_unit, inst, gain, transpose=0, legato=0.95):
    """lines: one string per bar, 'NOTE:units ...'. Returns the time after the last bar."""
    t = t0
    for line in lines:
        for note, units in parse_line(line):
            if note:
                mix.add(t, inst(freq(midi(note) + transpose), units * sec_per_unit * legato), gain)
            t += units * sec_per_unit
    return t


def _chord(names):
    return [midi(n) for n in names.split()]


# ----------------------------------------------------------------------------------------------
# Night: a lullaby in A minor for music box, with a soft pad and a slow heartbeat. 80 bpm, 8 bars.

def bg_night():
    spb = 0.75
    bars = 8
    mix = Mix(bars * 4 * spb)
    chords = ["A2 A3 C4 E4", "F2 F3 A3 C4", "C3 G3 C4 E4", "G2 G3 B3 D4",
              "A2 A3 C4 E4", "F2 F3 A3 C4", "G2 G3 B3 D4", "E2 G#3 B3 E4"]
    mel = ["E5:1 C5:.5 A4:.5 B4:1 C5:1", "A4:1.5 C5:.5 F5:1 E5:1", "G4:1 C5:.5 E5:.5 G5:1.5 E5:.5",
           "D5:2 B4:1 G4:1", "E5:1 A5:.5 G5:.5 E5:1 C5:1", "D5:1 C5:.5 A4:.5 F4:1 A4:1",
           "B4:1 D5:1 G5:1 F5:.5 D5:.5", "E5:1.5 D5:.5 B4:1 G#4:1"]
    box = lambda f, d: s.fm_bell(f, d, ratio=3.0, index=1.6, decay=0.9, index_decay=0.2)
    _play_line(mix, mel, 0.0, spb, box, 0.34)
    soft_bell = lambda f, d: s.fm_bell(f, d, ratio=2.0, index=0.7, decay=0.45, index_decay=0.2)
    kick = s.kick(80, 40, 0.3)
    shaker = s.noise_hit(0.12, 0.03, seed=9, hp=0.9, attack=0.01)
    for b, ch in enumerate(chords):
        notes = _chord(ch)
        t = b * 4 * spb
        mix.add(t, s.bass(freq(notes[0]), 4 * spb * 0.97, decay=1.4), 0.30)
        mix.add(t, s.pad([freq(n) for n in notes[1:]], 4 * spb * 0.98, attack=0.5, release=0.5), 0.15)
        arp = [notes[1] + 12, notes[2] + 12, notes[3] + 12, notes[2] + 12]
        for k in range(8):
            mix.add(t + k * spb / 2, soft_bell(freq(arp[k % 4]), spb / 2), 0.09)
        for beat in (0, 2):
            mix.add(t + beat * spb, kick, 0.22)
        for beat in (1, 3):
            mix.add(t + beat * spb, shaker, 0.05)
    mix.room(wet=0.28)
    return mix


# ----------------------------------------------------------------------------------------------
# Sea: a swaying 6/8 barcarolle in D major for flute and harp, with waves. 16 bars of 1.5 s.

def _surf(dur, seed):
    rnd = random.Random(seed)
    n = int(dur * SR)
    out = [0.0] * n
    lp1 = lp2 = 0.0
    for i in range(n):
        lp1 += 0.02 * (rnd.uniform(-1, 1) - lp1)
        lp2 += 0.02 * (lp1 - lp2)
        e = math.sin(math.pi * i / n) ** 2
        out[i] = lp2 * e * 14.0
    return out


def bg_sea():
    spe = 0.25  # seconds per eighth
    bars = 16
    mix = Mix(bars * 6 * spe)
    chords = ["D3 M", "B2 m", "G2 M", "A2 M", "D3 M", "B2 m", "E3 m", "A2 M",
              "G2 M", "A2 M", "F#2 m", "B2 m", "G2 M", "E3 m", "A2 M", "A2 M"]
    mel = ["F#5:3 E5:1 D5:2", "F#5:2 B5:1 A5:3", "G5:2 F#5:1 E5:2 D5:1", "E5:6",
           "A4:2 D5:1 F#5:3", "F#5:2 E5:1 D5:2 B4:1", "G5:2 F#5:1 E5:2 G5:1", "A5:3 E5:3",
           "B5:3 A5:1 G5:2", "A5:2 G5:1 F#5:2 E5:1", "F#5:3 C#5:3", "D5:2 F#5:1 B5:3",
           "B5:2 A5:1 G5:2 D5:1", "E5:2 G5:1 B5:3", "A5:3 G5:1 F#5:1 E5:1", "E5:4 r:2"]
    _play_line(mix, mel, 0.0, spe, lambda f, d: s.flute(f, d, breath=0.05), 0.30)
    for b, ch in enumerate(chords):
        root_name, q = ch.split()
        r = midi(root_name)
        third = 4 if q == "M" else 3
        t = b * 6 * spe
        mix.add(t, s.bass(freq(r - 12 if r >= midi("C3") else r), 6 * spe * 0.97, decay=1.6), 0.28)
        harp = [r + 12, r + 19, r + 24, r + 24 + third, r + 24, r + 19]
        for k, n in enumerate(harp):
            mix.add(t + k * spe, s.pluck(freq(n), spe * 2.5, decay=0.9, bright=0.45, seed=100 + b * 6 + k), 0.16)
        if b % 4 == 0:
            mix.add(t, _surf(6 * spe * 4, seed=50 + b), 0.10)
    mix.room(wet=0.22)
    return mix


# ----------------------------------------------------------------------------------------------
# Country: a bright G major hoedown for fiddle, banjo rolls and boom-chick. 120 bpm, 12 bars.

def bg_country():
    spb = 0.5
    bars = 12
    mix = Mix(bars * 4 * spb)
    roots = ["G2", "C3", "G2", "D3", "G2", "C3", "D3", "G2", "C3", "G2", "D3", "D3"]
    mel = ["D5:.5 E5:.5 G5:1 G5:.5 A5:.5 B5:1", "C6:1 B5:.5 A5:.5 G5:1 E5:1",
           "D5:1 G5:.5 B5:.5 D6:1.5 B5:.5", "A5:1 F#5:.5 E5:.5 D5:2",
           "B4:.5 D5:.5 G5:1 B5:.5 A5:.5 G5:1", "E5:1 G5:1 C6:1 B5:.5 A5:.5",
           "A5:1 D6:1 C6:.5 A5:.5 F#5:1", "G5:3 r:1",
           "E5:.5 F#5:.5 G5:1 E5:.5 G5:.5 C6:1", "B5:1 G5:.5 D5:.5 B4:1 D5:1",
           "F#5:.5 G5:.5 A5:1 D6:1 C6:1", "B5:.5 A5:.5 F#5:1 A5:1 D5:1"]
    _play_line(mix, mel, 0.0, spb, lambda f, d: s.fiddle(f, d), 0.20, transpose=-12, legato=0.9)
    kick = s.kick(110, 48, 0.2)
    brush = s.noise_hit(0.2, 0.06, seed=21, hp=0.7)
    hat = s.noise_hit(0.05, 0.012, seed=22, hp=1.0)
    seed = 300
    for b, rn in enumerate(roots):
        r = midi(rn)
        t = b * 4 * spb
        triad = [r + 12, r + 16, r + 19]
        mix.add(t, s.bass(freq(r), spb * 0.9, decay=0.25), 0.42)
        mix.add(t + 2 * spb, s.bass(freq(r + 7 - 12 if r + 7 > midi("E3") else r + 7), spb * 0.9, decay=0.25), 0.38)
        for beat in (1, 3):
            for k, n in enumerate(triad):
                seed += 1
                mix.add(t + beat * spb + k * 0.008, s.pluck(freq(n), 0.22, decay=0.35, bright=0.7, seed=seed), 0.09)
        roll = [r + 24, r + 28, r + 31, r + 24, r + 28, r + 31, r + 36, r + 31]
        for k, n in enumerate(roll):
            seed += 1
            mix.add(t + k * spb / 2, s.pluck(freq(n), 0.3, decay=0.4, bright=0.95, seed=seed), 0.07)
        for beat in (0, 2):
            mix.add(t + beat * spb, kick, 0.40)
        for beat in (1, 3):
            mix.add(t + beat * spb, brush, 0.16)
        for k in range(8):
            mix.add(t + k * spb / 2, hat, 0.05 if k % 2 else 0.03)
    mix.room(wet=0.12)
    return mix


# ----------------------------------------------------------------------------------------------
# Bamboo: an A minor pentatonic tune for koto and breathy flute, wood blocks and taiko.
# 80 bpm, 8 bars.

def bg_bamboo():
    spb = 0.75
    bars = 8
    mix = Mix(bars * 4 * spb)
    koto_line = ["A4:.5 C5:.5 D5:.5 E5:.5 G5:1 E5:1", "D5:.5 E5:.5 D5:.5 C5:.5 A4:2",
                 "E5:.5 G5:.5 A5:1 G5:.5 E5:.5 D5:1", "E5:3 r:1",
                 "A5:.5 G5:.5 E5:.5 G5:.5 A5:1 C6:1", "D6:1 C6:.5 A5:.5 G5:2",
                 "E5:.5 D5:.5 C5:.5 D5:.5 E5:1 G5:.5 E5:.5", "A4:3 r:1"]
    counter = ["E4:4", "D4:4", "E4:4", "G4:4", "A4:4", "G4:4", "E4:4", "A4:4"]
    seeds = iter(range(500, 900))
    koto = lambda f, d: s.pluck(f, max(d, 0.6), decay=1.1, bright=0.85, seed=next(seeds))
    _play_line(mix, koto_line, 0.0, spb, koto, 0.30)
    shaku = lambda f, d: s.flute(f, d, vibrato=0.007, breath=0.12, attack=0.25, release=0.3,
                                 harmonics=(1.0, 0.12, 0.04))
    _play_line(mix, counter, 0.0, spb, shaku, 0.14, legato=0.9)
    drones = ["A2", "G2", "A2", "E2", "A2", "G2", "E2", "A2"]
    block_hi, block_lo = s.wood_block(1040), s.wood_block(700)
    drum = s.taiko()
    for b, dn in enumerate(drones):
        t = b * 4 * spb
        mix.add(t, s.bass(freq(dn), 4 * spb * 0.96, decay=2.0), 0.26)
        mix.add(t, s.pad([freq(midi(dn) + 12), freq(midi(dn) + 19)], 4 * spb * 0.98, attack=0.6, release=0.6), 0.07)
        for beat, blk, g in ((0, block_hi, 0.10), (1.5, block_lo, 0.08), (2, block_hi, 0.09),
                             (3, block_lo, 0.08), (3.5, block_hi, 0.06)):
            mix.add(t + beat * spb, blk, g)
        mix.add(t, drum, 0.34)
        mix.add(t + 2.5 * spb, drum, 0.20)
        if b % 2 == 1:
            mix.add(t + 3.5 * spb, drum, 0.16)
    mix.room(wet=0.24)
    return mix


# ----------------------------------------------------------------------------------------------
# Snow: a 3/4 waltz in F major for celesta, sleigh bells and pizzicato bass. 120 bpm, 16 bars.

def bg_snow():
    spb = 0.5
    bars = 16
    mix = Mix(bars * 3 * spb)
    chords = ["F2 A3 C4 F4", "F2 A3 C4 F4", "C3 G3 C4 E4", "C3 G3 C4 E4", "D3 A3 D4 F4", "Bb2 Bb3 D4 F4",
              "C3 G3 C4 E4", "C3 G3 C4 E4", "F2 A3 C4 F4", "A2 A3 C4 E4", "Bb2 Bb3 D4 F4", "F2 A3 C4 F4",
              "G2 G3 Bb3 D4", "C3 G3 C4 E4", "F2 A3 C4 F4", "C3 G3 Bb3 E4"]
    mel = ["A5:1 C6:1 A5:1", "G5:1.5 F5:.5 A5:1", "G5:2 E5:1", "C5:3", "D5:1 F5:1 A5:1",
           "D6:1.5 C6:.5 Bb5:1", "A5:1 G5:1 E5:1", "G5:3", "F5:1 A5:1 C6:1", "E6:1.5 D6:.5 C6:1",
           "D6:1 Bb5:1 G5:1", "A5:3", "Bb5:1 A5:1 G5:1", "E5:1 G5:1 C6:1", "A5:1.5 G5:.5 F5:1",
           "E5:1 G5:1 Bb5:1"]
    celesta = lambda f, d: s.fm_bell(f, max(d, 0.5), ratio=4.0, index=1.1, decay=0.75, index_decay=0.12)
    _play_line(mix, mel, 0.0, spb, celesta, 0.30, transpose=-12)
    glock = lambda f, d: s.fm_bell(f, 0.4, ratio=3.5, index=0.8, decay=0.35, index_decay=0.1)
    _play_line(mix, mel, 0.0, spb, glock, 0.07)
    epiano = lambda f, d: s.fm_bell(f, d, ratio=1.0, index=1.2, decay=0.35, index_decay=0.3)
    bells = [s.sleigh(seed=k) for k in range(3)]
    seed = 700
    for b, ch in enumerate(chords):
        notes = _chord(ch)
        t = b * 3 * spb
        seed += 1
        mix.add(t, s.pluck(freq(notes[0]), spb * 0.9, decay=0.5, bright=0.35, seed=seed), 0.40)
        for beat in (1, 2):
            for n in notes[1:]:
                mix.add(t + beat * spb, epiano(freq(n), spb * 0.7), 0.06)
        mix.add(t, s.pad([freq(n) for n in notes[1:]], 3 * spb * 0.98, attack=0.4, release=0.4), 0.05)
        for beat in range(3):
            mix.add(t + beat * spb, bells[(b + beat) % 3], 0.11 if beat == 0 else 0.07)
            mix.add(t + (beat + 0.5) * spb, bells[(b + beat + 1) % 3], 0.035)
    mix.room(wet=0.2)
    return mix


MUSIC = {
    "Sound/bg_bamboo.mp3": bg_bamboo,
    "Sound/bg_country.mp3": bg_country,
    "Sound/bg_night.mp3": bg_night,
    "Sound/bg_sea.mp3": bg_sea,
    "Sound/bg_snow.mp3": bg_snow,
}


# ----------------------------------------------------------------------------------------------
# Effects (one-shot, not looped).

def _sweep(f0, f1, dur, decay, shape=1.0, vib=0.0, vib_rate=0.0, harm3=0.0, attack=0.002):
    n = int(dur * SR)
    out = [0.0] * n
    ph = 0.0
    for i in range(n):
        t = i / SR
        u = (t / dur) ** shape
        f = f0 * (f1 / f0) ** u
        if vib:
            f *= 1.0 + vib * math.sin(2 * math.pi * vib_rate * t)
        ph += 2 * math.pi * f / SR
        e = math.exp(-t / decay)
        if t < attack:
            e *= t / attack
        out[i] = (math.sin(ph) + harm3 * math.sin(3 * ph)) * e
    return out


def fx_button():
    mix = Mix(0.16, loop=False)
    mix.add(0.0, _sweep(420, 980, 0.07, 0.03, shape=0.6, attack=0.001), 0.9)
    mix.add(0.0, s.noise_hit(0.02, 0.004, seed=61, hp=0.8), 0.25)
    mix.add(0.045, s.fm_bell(1318.5, 0.08, ratio=2.0, index=0.6, decay=0.04, index_decay=0.05), 0.35)
    return mix


def fx_bonus():
    mix = Mix(0.62, loop=False)
    for k, n in enumerate(["C6", "E6", "G6", "C7"]):
        mix.add(k * 0.055, s.fm_bell(freq(n), 0.3, ratio=3.5, index=1.4, decay=0.18, index_decay=0.08), 0.5)
    for k, n in enumerate(["E7", "G7", "C8"]):
        mix.add(0.2 + k * 0.04, s.fm_bell(freq(n), 0.2, ratio=2.0, index=0.5, decay=0.08, index_decay=0.05), 0.18)
    mix.room(wet=0.15)
    return mix


def fx_land():
    mix = Mix(0.2, loop=False)
    mix.add(0.0, _sweep(190, 70, 0.18, 0.05, shape=0.5, attack=0.001), 0.9)
    mix.add(0.0, s.noise_hit(0.06, 0.012, seed=71, hp=0.15), 0.5)
    return mix


def fx_dead_top():
    mix = Mix(0.8, loop=False)
    mix.add(0.0, s.noise_hit(0.12, 0.035, seed=81, hp=0.35), 0.6)            # the squash
    mix.add(0.02, _sweep(720, 130, 0.7, 0.35, shape=0.8, vib=0.09, vib_rate=14, harm3=0.35), 0.7)
    return mix


def fx_dead_bottom():
    mix = Mix(0.9, loop=False)
    mix.add(0.0, _sweep(1400, 200, 0.58, 0.6, shape=1.3, vib=0.015, vib_rate=7), 0.55)
    mix.add(0.56, s.kick(95, 38, 0.32), 1.0)
    mix.add(0.56, s.noise_hit(0.2, 0.05, seed=91, hp=0.2), 0.35)
    return mix


EFFECTS = {
    "Sound/button.mp3": fx_button,
    "Sound/bonus.mp3": fx_bonus,
    "Sound/dead_top.mp3": fx_dead_top,
    "Sound/dead_bottom.mp3": fx_dead_bottom,
    "Sound/land.mp3": fx_land,
}


# ----------------------------------------------------------------------------------------------
# The committed files: rendered and encoded by tools/make_media.py (and rendered again by
# scripts/web/music.py, which encodes the loops for the browser site).

MUSIC_KBPS = 80
EFFECT_KBPS = 96


def render(name):
    """The 16-bit samples of `name`, a key of MUSIC (normalised by loudness, no fades: a loop's end
    runs into its start) or of EFFECTS (normalised to a peak)."""
    if name in MUSIC:
        return MUSIC[name]().finish(rms_target=0.12, edge_fade=0.0)
    return EFFECTS[name]().finish(peak=0.89)


def lame_options(name):
    """lame's options for the committed file `name`: constant bit rate, mono, 44.1 kHz."""
    kbps = MUSIC_KBPS if name in MUSIC else EFFECT_KBPS
    return ["--quiet", "-m", "m", "-b", str(kbps), "--resample", "44.1", "-q", "2", "--noreplaygain"]
