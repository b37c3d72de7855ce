#!/usr/bin/env python3
"""The provisioning tool's scrambling of a device password, for the tests: the steps the
client takes to recover a stored password, run backwards. It shares nothing with the client
but config/deployment.json, whose "device_password" holds the key and the four runs.

    box_scramble.py [--deployment FILE] PASSWORD   -> prints the stored text

Recovery, as the client does it (K the key, runs in position order, the last to the end):
  T = the runs joined by their order; B = base64(T); K2 = K doubled until len(K2) >= len(B);
  R = K2 reversed; C = R[i] ^ B[i] for the even i; P = base64(C) ^ K2.
Scrambling goes the other way: X = P ^ K2, C = base64(X), B with C on its even bytes
(each XORed with R) and filler on its odd ones, T = base64(B), spread over the runs.
"""

import argparse
import base64
import json
import sys
from pathlib import Path

DEFAULT_DEPLOYMENT = Path(__file__).resolve().parents[2] / "config" / "deployment.json"
# Characters that fill the gaps between the runs and the odd bytes: any value serves.
FILLER = b"Zq0Lm7Xc3Vb9Nr2Tk5Hw8Jp1Fd4Gs6"


def doubled(key, length):
    k2 = key
    while len(k2) < length:
        k2 += k2
    return k2


def kept_lengths(runs, size):
    """How many characters of a stored text of this size each run keeps."""
    lengths = []
    for run in runs:
        start = run["start"]
        end = size if "length" not in run else min(size, start + run["length"])
        lengths.append(max(0, end - start))
    return lengths


def spread(text, runs):
    """A stored text whose runs, joined by their order, give text."""
    size = 0
    while sum(kept_lengths(runs, size)) != len(text):
        size += 1
    lengths = kept_lengths(runs, size)
    pieces = {}
    at = 0
    for place in range(4):
        index = next(i for i, run in enumerate(runs) if run["order"] == place)
        pieces[index] = text[at:at + lengths[index]]
        at += lengths[index]
    stored = bytearray(FILLER[i % len(FILLER)] for i in range(size))
    for index, run in enumerate(runs):
        stored[run["start"]:run["start"] + lengths[index]] = pieces[index]
    return bytes(stored)


def scramble(password, key, runs):
    if not key:
        raise ValueError("empty key")
    x = bytes(p ^ key[j % len(key)] for j, p in enumerate(password))
    c = base64.b64encode(x)
    b_length = 2 * len(c)
    r = doubled(key, b_length)[::-1]
    b = bytearray(b_length)
    for i in range(len(c)):
        b[2 * i] = c[i] ^ r[2 * i]
        b[2 * i + 1] = FILLER[i % len(FILLER)]
    return spread(base64.b64encode(bytes(b)), runs)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--deployment", default=str(DEFAULT_DEPLOYMENT))
    parser.add_argument("password")
    args = parser.parse_args()
    settings = json.loads(Path(args.deployment).read_text(encoding="utf-8"))["device_password"]
    runs = sorted(settings["runs"], key=lambda run: run["start"])
    stored = scramble(args.password.encode("utf-8"), settings["key"].encode("ascii"), runs)
    sys.stdout.write(stored.decode("ascii"))


if __name__ == "__main__":
    main()
