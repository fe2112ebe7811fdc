#!/usr/bin/env python3
"""Writes the media of the example project: a few seconds of tones and noise, made here, in Media/."""

import math
import os
import random
import struct

RATE = 48000
HERE = os.path.dirname(os.path.abspath(__file__))


def write_wav(name, channels):
    """`channels` holds one list of samples between -1 and 1 for each channel."""
    frames = len(channels[0])
    data = bytearray()
    for frame in range(frames):
        for samples in channels:
            data += struct.pack("<h", round(max(-1.0, min(1.0, samples[frame])) * 32767))
    path = os.path.join(HERE, "Media", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE")
        block = 2 * len(channels)
        out.write(b"fmt " + struct.pack("<IHHIIHH", 16, 1, len(channels), RATE, RATE * block, block, 16))
        out.write(b"data" + struct.pack("<I", len(data)) + data)


def tone(seconds, frequency, level):
    return [level * math.sin(2 * math.pi * frequency * i / RATE) for i in range(int(seconds * RATE))]


def voice(seconds):
    """A tone that rises and falls like a spoken phrase."""
    samples = []
    phase = 0.0
    for i in range(int(seconds * RATE)):
        t = i / RATE
        phase += 2 * math.pi * (180 + 60 * math.sin(2 * math.pi * 1.5 * t)) / RATE
        samples.append(0.4 * math.sin(phase) * (0.6 + 0.4 * math.sin(2 * math.pi * 3 * t)))
    return samples


def noise(seconds, level, seed):
    generator = random.Random(seed)
    return [level * (generator.random() * 2 - 1) for _ in range(int(seconds * RATE))]


write_wav("Line 1.wav", [voice(1.5)])
write_wav("Line 2.wav", [voice(1.2)])
write_wav("Chords.wav", [tone(2, 220, 0.25), tone(2, 277.2, 0.25)])
write_wav("Room tone.wav", [noise(2, 0.05, 1)])
