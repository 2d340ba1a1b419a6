#!/usr/bin/env python3
"""Writes the seed corpora of the transport harnesses (fuzz/corpus/<harness>/).

The messages are signed with the harnesses' fuzzing key, so seeds reach the paths behind the
digest check. Run from the repository root: python3 fuzz/make_net_seeds.py
"""
import hashlib
import hmac
import os
import struct
import zlib

KEY = b"fuzzing-only-key"
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def message(command, msg_no, body):
    digest = hmac.new(KEY, body + struct.pack("<q", msg_no), hashlib.sha1).digest()
    return struct.pack(">ii", 38 + len(body), 10) + digest + struct.pack(">Hq", command, msg_no) + body


def text(s):
    return struct.pack(">h", len(s)) + s


def packet(msg_no, kind, index, count, payload=b""):
    rest = struct.pack(">qhhh", msg_no, kind, index, count) + payload
    return struct.pack(">HI", 6 + len(rest), zlib.crc32(rest)) + rest


def cut(msg, msg_no):
    parts = [msg[i:i + 1004] for i in range(0, len(msg), 1004)] or [b""]
    return [packet(msg_no, 110, i, len(parts), p) for i, p in enumerate(parts)]


def write(harness, name, data):
    d = os.path.join(ROOT, harness)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def records(datagrams):
    return b"".join(struct.pack(">H", len(d)) + d for d in datagrams)


REQ = 0x1122334455667788
reply = message(1101, REQ, text(b"hello") + struct.pack(">i", 7))
error = message(8000, REQ, struct.pack(">Hi", 1100, -10401))
big = message(2203, 99, text(b"x" * 2500))
ok = packet(REQ, 120, 0, 1)
check = packet(5, 140, 0, 1)

# datagram splitter
write("datagram", "one", cut(reply, REQ)[0])
write("datagram", "merged", ok + cut(reply, REQ)[0])
write("datagram", "zero_tail", ok + b"\0\0")
write("datagram", "overlong", ok + b"\x04\x00\x01")
# packet header (first byte 1 mends the CRC)
write("packet_header", "data", b"\0" + cut(reply, REQ)[0])
write("packet_header", "ok", b"\0" + ok)
write("packet_header", "mend", b"\1" + check)
# message header
write("msg_header", "reply", reply)
write("msg_header", "error", error)
write("msg_header", "big", big)
write("msg_header", "short", reply[:37])
# readers: [script length][script][body]
script = bytes([7, 4, 3, 6, 8, 0, 1, 2, 5, 9, 10, 7, 7])
write("readers", "mixed", bytes([len(script)]) + script + text(b"abc") + struct.pack(">iHq", -1, 9, 1) + b"\x00\x02zz")
write("readers", "past_end", bytes([4, 6, 6, 6, 7]) + b"\x01\x02")
# assembly: [ctrl][number][index][count][payload length][payload]
def part(ctrl, no, index, count, payload):
    return struct.pack(">BBhhB", ctrl, no, index, count, len(payload)) + payload
write("assembly", "three_parts", part(0, 1, 2, 3, b"cc") + part(0, 1, 0, 3, b"aa") + part(0, 1, 2, 3, b"cc") + part(0, 1, 1, 3, b"bb"))
write("assembly", "expiry", part(0, 2, 0, 2, b"a") + part(0xFC, 2, 1, 2, b"b"))
# transport: [mode][records of 2-byte length + datagram]
write("transport", "ok_then_reply", b"\0" + records([ok] + cut(reply, REQ)))
write("transport", "error_reply", b"\0" + records(cut(error, REQ)))
write("transport", "big_twice", b"\0" + records(cut(big, 99) + cut(big, 99)))
write("transport", "check_mend", b"\1" + records([check, ok + cut(reply, REQ)[0]]))
