#!/usr/bin/env python3
"""Writes the synthetic firmware images of the resource tree and the test data
built from them. Run from anywhere; the output is committed, so this only
needs running again when the images are to change:

    tools/make_firmware_images.py

The images are in the bootloader's block format: a 32-byte big-endian header
(mask, dev, mem, len, 12 zero bytes, CRC-32 of bytes 0-27), then len bytes of
body of which the last four are the CRC-32 of the rest. The CRC is zlib's
(IEEE 802.3), computed here independently of the program's own code.

The controller image "vq580.apvb" carries the factory-number placeholders:
"000666" once in the body of its second block, "00666" twice in the body of
its third. "vq580.tov.pvb" wraps the same three blocks in one outer block.
"""

import hashlib
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LIB = os.path.join(ROOT, "resources", "lib", "lib")
TESTDATA = os.path.join(ROOT, "tests", "scriptrunner", "data")
CORPUS = os.path.join(ROOT, "tests", "fuzz", "corpus", "fuzz_pvb")


def filler(label, size):
    """Deterministic bytes that look like a program, whatever the Python version."""
    out = bytearray()
    counter = 0
    while len(out) < size:
        out += hashlib.sha256(f"{label}:{counter}".encode()).digest()
        counter += 1
    return bytes(out[:size])


def block(mask, dev, mem, body):
    length = len(body) + 4
    head = struct.pack(">IIII", mask, dev, mem, length) + bytes(12)
    head += struct.pack(">I", zlib.crc32(head))
    return head + body + struct.pack(">I", zlib.crc32(body))


def raw_body(tag, text, size, label):
    """A raw body: a tag (never starting with 0xFF, which would read as a
    block header), the text, then filler up to size bytes."""
    start = tag + text
    body = start + filler(label, size - len(start))
    return body


def vq580_blocks(serial=None):
    program = raw_body(b"PROGRAM\0", b"", 2048, "vq580-program")
    settings = raw_body(b"SETTINGS\0", b"SERIAL=000666;\0", 256, "vq580-settings")
    names = raw_body(b"NAMES\0", b"ID=00666;\0HOST=N-00666;\0", 192, "vq580-names")
    for text, body, count in ((b"000666", settings, 1), (b"00666", names, 2)):
        assert body.count(text) == count, text
    assert program.count(b"00666") == 0
    if serial is not None:
        settings = settings.replace(b"000666", serial.encode(), 1)
        names = names.replace(b"00666", serial[1:].encode())
    return [
        block(0xFFFFFF00, 0x00800000, 0x01000000, program),
        block(0xFFFFFFFF, 0x00C00000, 0x0201DE00, settings),
        block(0xFFFFFFFF, 0x00200000, 0x03000000, names),
    ]


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    vq580 = b"".join(vq580_blocks())
    write(LIB, "vq580.apvb", vq580)
    write(LIB, "vq580.tov.pvb", block(0xFFFFFFFF, 0x00800000, 0x10000000, vq580))
    zpt = block(0xFFFFFF00, 0x00200000, 0x01000000,
                raw_body(b"PROGRAM\0", b"", 1536, "zpt-program"))
    zpt += block(0xFFFFFFFF, 0x00200000, 0x03000000,
                 raw_body(b"NAMES\0", b"BOARD=ZPT;\0", 64, "zpt-names"))
    write(LIB, "ZPT.apvb", zpt)

    # What the factory-number dialog must flash for the number 123456.
    patched = b"".join(vq580_blocks("123456"))
    write(TESTDATA, "vq580_123456.apvb", patched)
    write(TESTDATA, "vq580_123456.tov.pvb", block(0xFFFFFFFF, 0x00800000, 0x10000000, patched))

    # Small seeds for the image parser's fuzz target.
    inner = block(0xFFFFFFFF, 0x00C00000, 0x0201DE00, b"SERIAL=000666;")
    inner += block(0xFFFFFFFF, 0x00200000, 0x03000000, b"ID=00666;")
    write(CORPUS, "nested", block(0xFFFFFFFF, 0x00800000, 0x10000000, inner))
    write(CORPUS, "chain", inner + b"\0tail")


if __name__ == "__main__":
    main()
