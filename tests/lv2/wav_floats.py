#!/usr/bin/env python3
# Small WAV helpers for the LV2 render checks (the standard library only):
#   wav_floats.py to-float IN OUT   copies 16/24-bit PCM as 32-bit float WAV, so
#                                   renders compare as exact floats
#   wav_floats.py same A B          exits 0 when A and B hold the same samples
#                                   (headers aside), else names the first that differs
import struct
import sys


def chunks(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"{path}: not a WAV file")
    found, at = {}, 12
    while at + 8 <= len(data):
        name, size = struct.unpack_from("<4sI", data, at)
        found.setdefault(name, data[at + 8:at + 8 + size])
        at += 8 + size + (size & 1)
    return found


def samples(path):
    found = chunks(path)
    code, channels, rate, _, _, bits = struct.unpack_from("<HHIIHH", found[b"fmt "])
    body = found[b"data"]
    if code == 0xFFFE:  # extensible: the sub-format's code comes first
        code = struct.unpack_from("<H", found[b"fmt "], 24)[0]
    if code == 3 and bits == 32:
        values = list(struct.unpack(f"<{len(body) // 4}f", body))
    elif code == 1 and bits in (16, 24):
        width, scale = bits // 8, float(1 << (bits - 1))
        values = [int.from_bytes(body[i:i + width], "little", signed=True) / scale for i in range(0, len(body), width)]
    else:
        sys.exit(f"{path}: format {code} with {bits}-bit samples is not handled")
    return channels, rate, values


def to_float(source, target):
    channels, rate, values = samples(source)
    body = struct.pack(f"<{len(values)}f", *values)
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(body), b"WAVE", b"fmt ", 16, 3, channels, rate,
                         rate * channels * 4, channels * 4, 32, b"data", len(body))
    open(target, "wb").write(header + body)


def same(a, b):
    ca, ra, va = samples(a)
    cb, rb, vb = samples(b)
    if (ca, ra) != (cb, rb):
        sys.exit(f"{a}: {ca} channels at {ra} Hz, {b}: {cb} channels at {rb} Hz")
    if len(va) != len(vb):
        sys.exit(f"{a} has {len(va) // ca} frames, {b} {len(vb) // cb}")
    for i, (x, y) in enumerate(zip(va, vb)):
        if struct.pack("<f", x) != struct.pack("<f", y):
            sys.exit(f"frame {i // ca}, channel {i % ca}: {x!r} against {y!r}")


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[1] not in ("to-float", "same"):
        sys.exit("usage: wav_floats.py to-float IN OUT | same A B")
    (to_float if sys.argv[1] == "to-float" else same)(sys.argv[2], sys.argv[3])
