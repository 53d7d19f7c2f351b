#!/usr/bin/env python3
"""Writes the small sample pictures, tones and texts of content/ (run from anywhere; the outputs are committed).

Pictures are tiny RGBA PNGs with a known pixel pattern, tones are 16-bit mono WAV sine waves of known length, so
tests can check decoded values exactly. Only the standard library is used."""
import math
import pathlib
import struct
import wave
import zlib

ROOT = pathlib.Path(__file__).resolve().parent


def png(path, width, height, pixel):
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    write(path, data)


def tone(path, seconds, frequency, rate=8000):
    path = ROOT / path
    path.parent.mkdir(parents=True, exist_ok=True)
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        frames = int(seconds * rate)
        w.writeframes(b"".join(struct.pack("<h", int(12000 * math.sin(2 * math.pi * frequency * i / rate)))
                               for i in range(frames)))


def write(path, data):
    path = ROOT / path
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)


def quadrants(width, height):
    # Red top-left, green top-right, blue bottom-left, half-transparent white bottom-right.
    def pixel(x, y):
        right, bottom = x >= width // 2, y >= height // 2
        return [(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 255, 128)][right + 2 * bottom]
    return pixel


png("resources/Pictures/star.png", 4, 4, quadrants(4, 4))
# A unit square and a unit disc at 100 pixels a unit, white to be tinted by the scenes that draw them.
png("resources/Pictures/white.png", 100, 100, lambda x, y: (255, 255, 255, 255))
png("resources/Pictures/disc.png", 100, 100,
    lambda x, y: (255, 255, 255, 255 if (x - 49.5) ** 2 + (y - 49.5) ** 2 <= 50 ** 2 else 0))
tone("resources/Sounds/tone.wav", 0.25, 440)
write("resources/Texts/bom_note.txt", "\ufeffhello with a mark".encode("utf-8"))

bundle = "bundles/QEV2/v1.0.3/"
png(bundle + "common/Pictures/coin.png", 3, 3, lambda x, y: (255, 200, 0, 255))
png(bundle + "py01/Pictures/card.png", 2, 3, quadrants(2, 2))
tone(bundle + "py01/Audios/titleAudio/hello.wav", 0.5, 660)
