#!/usr/bin/env python3
"""Writes the seed corpus of the directory harness (fuzz/corpus/directory/): one well-formed
reply per decoder, as [decoder][body]. Run from the repository root:
python3 fuzz/make_directory_seeds.py
"""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "directory")


def text(s):
    b = s.encode("utf-8")
    return struct.pack(">h", len(b)) + b


def write(name, decoder, body):
    os.makedirs(ROOT, exist_ok=True)
    with open(os.path.join(ROOT, name), "wb") as f:
        f.write(bytes([decoder]) + body)


write("main_server", 0, struct.pack(">qH", 1_700_000_000_000_000, 21302) + text("10.0.0.1"))
write("server_list", 1, struct.pack(">I", 3)
      + struct.pack(">b", 1) + text("10.0.0.1") + struct.pack(">HB", 21300, 3)
      + struct.pack(">b", 3) + text("10.0.0.3") + struct.pack(">HB", 23000, 2)
      + struct.pack(">b", 4) + text("10.0.0.4") + struct.pack(">HB", 65534, 4))
write("system_codes", 2, struct.pack(">bbi", 7, -3, 2)
      + struct.pack(">BibbBibb", 200, 1500, 9, 1, 10, -20, -1, 0)
      + struct.pack(">i", 1) + struct.pack(">bBB", 1, 1, 10))
write("notices", 3, struct.pack(">h", 3) + struct.pack(">q", 101) + text("first")
      + struct.pack(">q", 102) + text("") + struct.pack(">q", -7) + text("세 번째"))
fixed = struct.pack(">qIIBbbqqqBB", -1, 4000000001, 99, 1, 1, 5, 77, 12345, -3, 8, 0x81)
write("login", 4, fixed + text("Nick") + text("kim01") + text("kr") + text("us") + text("en") + text("push"))
write("login_short", 4, fixed + text("Nick") + text("kim01") + text("jp"))
write("details", 5, struct.pack(">IbbqHq", 0, 1, 4, 1_800_000_000_000_000, 612, -9))
