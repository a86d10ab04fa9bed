#!/usr/bin/env python3
"""Writes the demo's two wave files: a soft tone each, 8 kHz mono 8-bit, with short fades.

Run from the source tree's top folder; the files are kept in the tree as data:
    python3 addons/sound/make_waves.py
"""
import math
import os
import wave

RATE = 8000  # samples per second
FOLDER = os.path.join("root", "Sound", "_CustomVesselsSounds", "VEK2")
WAVES = [  # file name, seconds, tone in Hz
    ("gear.wav", 2.0, 220.0),
    ("LAND.wav", 1.5, 330.0),
]
FADE = 0.1  # seconds of fade in and out
AMPLITUDE = 40  # of 127: a soft tone


def samples(seconds, tone):
    count = int(round(seconds * RATE))
    fade = int(FADE * RATE)
    out = bytearray()
    for i in range(count):
        gain = min(1.0, i / fade, (count - 1 - i) / fade)
        value = 128 + AMPLITUDE * gain * math.sin(2 * math.pi * tone * i / RATE)
        out.append(max(0, min(255, int(round(value)))))
    return bytes(out)


def main():
    os.makedirs(FOLDER, exist_ok=True)
    for name, seconds, tone in WAVES:
        with wave.open(os.path.join(FOLDER, name), "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(1)
            w.setframerate(RATE)
            w.writeframes(samples(seconds, tone))


if __name__ == "__main__":
    main()
