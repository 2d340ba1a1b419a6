#!/usr/bin/env python3
"""Writes the seed corpora of the server, settings and file harnesses (fuzz/corpus/<harness>/).

Everything is made here from scratch (pictures, a tiny TrueType font, sheets, engine output),
so no file of another program ends up in the corpus. Run from the repository root:
python3 fuzz/make_file_seeds.py
"""
import hashlib
import os
import shutil
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def write(harness, name, data):
    folder = os.path.join(ROOT, harness)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def text(s):
    if isinstance(s, str):
        s = s.encode()
    return struct.pack(">h", len(s)) + s


def record(kind, sender, payload):
    return struct.pack(">BBH", kind, sender, len(payload)) + payload


# ---- server_datagram: records [kind][sender][len][bytes] ----
def message_record(command, step, body, kind=1, sender=0):
    return record(kind, sender, struct.pack(">HB", command, step) + body)


check = text("Kim") + struct.pack(">i", 900101) + text("010")
digest = hashlib.sha1(b"x").hexdigest()
register = struct.pack(">q", 1) + text("manager") + text(digest) + text("kr") + text("op") + text("ko") \
    + text("m@example.org") + struct.pack(">bib", 0, 33, 0)
write("server_datagram", "service", message_record(6300, 20, b"") + record(3, 0, b"\x0a"))
write("server_datagram", "register", message_record(3718, 20, check) + message_record(1298, 30, register)
      + record(2, 0, b"\x00\x01") + record(3, 0, b"\x14"))
write("server_datagram", "two-parts", message_record(6300, 20, b"\x00" * 1500, kind=1 | 0x10)
      + message_record(6300, 0, b"\x00" * 1500, kind=1 | 0x20) + record(3, 0, b"\x64"))
write("server_datagram", "raw", record(0, 1, struct.pack(">HI", 26, 0) + b"\x00" * 20)
      + record(0, 2, b"\x00\x14" + b"\x01" * 18))
write("server_datagram", "resent", message_record(1100, 20, b"") + message_record(1100, 10, b"", kind=0x41)
      + record(3, 0, b"\x0b") + record(3, 0, b"\x0b"))

# ---- commands: records [command index][flags][len][body] ----
# Indexes into the harness's list of served commands.
IDX = {c: i for i, c in enumerate([
    6300, 1000, 1004, 1032, 1100, 1216, 11070, 11072, 1298, 1302, 1304, 1306, 1308, 1314, 1320, 1340,
    1342, 1370, 1502, 3718, 6000, 6004, 11352, 4506, 3000, 3002, 3004, 3006, 3008, 3012, 3014, 3020,
    3024, 3504, 3602, 3606, 3610, 3612, 4148])}


def cmd(command, flags, body=b""):
    return struct.pack(">BBH", IDX[command], flags, len(body)) + body


group = struct.pack(">qh", 77, 2) + text("Class A") + text("Lee") + text("Seoul") + text("Gangnam")
write("commands", "group", cmd(3002, 1, group) + cmd(3020, 1, struct.pack(">q", 77))
      + cmd(3006, 1, struct.pack(">q", 77)) + cmd(3000, 2, struct.pack(">q", 0)))
write("commands", "account", cmd(1370, 2) + cmd(1306, 2) + cmd(4506, 1) + cmd(3008, 1)
      + cmd(6000, 1, b"\x01" + text("kr") + text("ko")) + cmd(1314, 2))
write("commands", "stranger", cmd(1370, 6) + cmd(3002, 5, group) + cmd(1308, 0, text("manager") + text("ko")
      + text("m@example.org")))
write("commands", "tests", cmd(3002, 1, group) + cmd(3006, 1, struct.pack(">q", 77))
      + cmd(3606, 2, struct.pack(">qI", 77, 1)) + cmd(3612, 2, struct.pack(">qI", 77, 1))
      + cmd(4148, 2, struct.pack(">qIb", 77, 1, 0)) + cmd(3504, 2, b"") + cmd(1000, 0x18))

# ---- settings and the store file ----
write("server_settings", "defaults.properties", open(os.path.join(REPO, "server", "varnok-server.properties"), "rb").read())
write("server_settings", "small", "server.port.main = 21300\nserver.port.main.count = 3\n"
      "codes.steps = 2:-10:3:1, 1:100:1:0\nnotice.1 = hello\nboard.data.1 = 0:1:5:5:0:2:0:9:2345\n")
write("server_settings", "bad", "server.port.main = 99999\nserver.prot.main = 1\n")
example = open(os.path.join(REPO, "config", "varnok.properties.example"), "rb").read()
write("client_settings", "example.properties", example.replace(b"CHANGE-ME", b"a-long-enough-secret"))
write("client_settings", "gtp", "secret.digest = a-long-enough-secret\ngtp.command = \"/usr/games/gnugo\" --mode gtp\n"
      "gtp.timeout.ms = 5000\ngtp.komi = 6.5\ndevice.edition = 0\nhttp.port = 52273\n")
write("client_settings", "bad", "secret.digest = x\ngtp.command = \"unclosed\ndevice.online = maybe\n")
write("store_file", "store", "t\tLanguage\tko\ni\tUserNo\t42\nb\tSetting.Music\t1\nt\tNick\\tName\tkim\\nlee\n")
write("store_file", "damaged", "t\tLanguage\nx\tUserNo\t1\n\n\tt\t\t\n")


# ---- pictures ----
def png(width, height, color_type=6, interlace=0):
    channels = {0: 1, 2: 3, 6: 4}[color_type]
    rows = b"".join(b"\x00" + bytes((x * 37 + y * 11 + c * 5) & 255 for x in range(width) for c in range(channels))
                    for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    ihdr = struct.pack(">IIBBBBB", width, height, 8, color_type, 0, 0, interlace)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


write("image", "rgba.png", png(8, 6))
write("image", "grey.png", png(5, 3, 0))
write("image", "rgb.png", png(3, 4, 2))


def jpeg(width, height, progressive=False):
    """A baseline JPEG of one grey (level 128) component: every block codes DC 0 and an
    end-of-block, each with the only code of a one-symbol Huffman table."""
    def segment(marker, data):
        return b"\xff" + bytes([marker]) + struct.pack(">H", len(data) + 2) + data

    dqt = segment(0xDB, b"\x00" + bytes([1] * 64))
    sof = segment(0xC0, struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00")
    one_code = bytes([1] + [0] * 15) + b"\x00"  # one code of length 1 for symbol 0
    dht = segment(0xC4, b"\x00" + one_code + b"\x10" + one_code)
    sos = segment(0xDA, b"\x01\x01\x00\x00\x3f\x00")
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    bits = "00" * blocks
    bits += "1" * (-len(bits) % 8)
    scan = bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8)).replace(b"\xff", b"\xff\x00")
    return b"\xff\xd8" + dqt + sof + dht + sos + scan + b"\xff\xd9"


write("image", "grey8.jpg", jpeg(8, 8))
write("image", "grey24x16.jpg", jpeg(24, 16))


# ---- a tiny TrueType font: .notdef, a square "A" and a triangle for every other code ----
def ttf():
    def table_checksum(data):
        data += b"\x00" * (-len(data) % 4)
        return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF

    def glyph(points):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        out = struct.pack(">hhhhh", 1, min(xs), min(ys), max(xs), max(ys))
        out += struct.pack(">H", len(points) - 1) + struct.pack(">H", 0)
        out += bytes([1] * len(points))  # on-curve, 16-bit coordinates
        x = y = 0
        for px, _ in points:
            out += struct.pack(">h", px - x)
            x = px
        for _, py in points:
            out += struct.pack(">h", py - y)
            y = py
        return out + b"\x00" * (-len(out) % 4)

    glyphs = [b"", glyph([(100, 0), (100, 700), (500, 700), (500, 0)]), glyph([(50, 0), (300, 600), (550, 0)])]
    glyf = b"".join(glyphs)
    offsets = [0]
    for g in glyphs:
        offsets.append(offsets[-1] + len(g))
    loca = struct.pack(">%dI" % len(offsets), *offsets)
    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0, 1000, 0, 0,
                       0, 0, 600, 700, 0, 8, 2, 1, 0)
    hhea = struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, 800, -200, 0, 600, 0, 0, 600, 1, 0, 0,
                       0, 0, 0, 0, 0, 3)
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, 3, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
    hmtx = struct.pack(">HhHhHh", 500, 0, 600, 100, 600, 50)
    # cmap format 4: 'A' -> 1, 'B'..'z' -> 2.
    seg = [(0x41, 0x41, 1 - 0x41), (0x42, 0x7A, 2 - 0x42), (0xFFFF, 0xFFFF, 1)]
    n = len(seg)
    sub = struct.pack(">HHHHHHH", 4, 16 + 8 * n, 0, 2 * n, 4, 1, 2 * n - 4)
    sub += b"".join(struct.pack(">H", e) for _, e, _ in seg) + b"\x00\x00"
    sub += b"".join(struct.pack(">H", s) for s, _, _ in seg)
    sub += b"".join(struct.pack(">h", d) for _, _, d in seg)
    sub += b"\x00\x00" * n
    sub = sub[:2] + struct.pack(">H", len(sub)) + sub[4:]
    cmap = struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub
    post = struct.pack(">IIhhIIIII", 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0)
    tables = {b"cmap": cmap, b"glyf": glyf, b"head": head, b"hhea": hhea, b"hmtx": hmtx,
              b"loca": loca, b"maxp": maxp, b"post": post}
    count = len(tables)
    out = struct.pack(">IHHHH", 0x00010000, count, 128, 3, count * 16 - 128)
    offset = 12 + 16 * count
    body = b""
    for tag in sorted(tables):
        data = tables[tag]
        out += tag + struct.pack(">III", table_checksum(data), offset + len(body), len(data))
        body += data + b"\x00" * (-len(data) % 4)
    return out + body


write("truetype", "tiny.ttf", ttf())

# ---- bitmap fonts and sprite sheets ----
write("bmfont", "digits.fnt", "info face=\"digits\" size=32\ncommon lineHeight=40 base=32 scaleW=256 scaleH=64 pages=1\n"
      "page id=0 file=\"digits.png\"\nchars count=2\n"
      "char id=48 x=0 y=0 width=20 height=32 xoffset=1 yoffset=4 xadvance=22 page=0\n"
      "char id=49 x=20 y=0 width=12 height=32 xoffset=4 yoffset=4 xadvance=22 page=0\n"
      "kernings count=1\nkerning first=49 second=48 amount=-2\n")
write("bmfont", "climbing.fnt", "common lineHeight=10 base=8\npage id=0 file=\"../x.png\"\nchar id=65 xadvance=5\n")
write("spritesheet", "sheet.json", '{"meta": {"image": "sheet.png"}, "frames": {'
      '"a.png": {"frame": {"x": 0, "y": 0, "w": 16, "h": 16}, "rotated": false, "sourceSize": {"w": 16, "h": 16}},'
      '"b.png": {"frame": {"x": 16, "y": 0, "w": 8, "h": 16}, "rotated": true, "sourceSize": {"w": 16, "h": 8}}}}')
write("spritesheet", "outside.json", '{"meta": {"image": "sheet.png"}, "frames": {'
      '"c.png": {"frame": {"x": 60, "y": 30, "w": 16, "h": 16}}}}')

# ---- reply caches: [flags][body], bit 1 set: the body is signed by the harness ----
server_list = struct.pack(">I", 2) + struct.pack(">b", 1) + text("10.0.0.1") + struct.pack(">HB", 21300, 3) \
    + struct.pack(">b", 3) + text("10.0.0.3") + struct.pack(">HB", 23000, 2)
write("reply_cache", "server-list", b"\x02" + server_list)
codes = struct.pack(">bbi", 7, -3, 2) + struct.pack(">BibbBibb", 200, 1500, 9, 1, 10, -20, -1, 0) \
    + struct.pack(">i", 1) + struct.pack(">bBB", 1, 1, 10)
write("reply_cache", "system-codes", b"\x03" + codes)
write("reply_cache", "raw", b"\x00" + struct.pack(">ii", 40, 10) + b"\x00" * 32)

# ---- engine output for the GTP pipe ----
write("gtp_pipe", "plain", "=1 GNU Go\n\n=2 3.8\n\n=3 \n\n=4 C3\n\n=5 C3 12.5 D4 3\nE5 1\n=6 2\n\n")
write("gtp_pipe", "errors", "?1 unknown command\n\n=2\n\n=3 \n=4 pass\n\n")
write("gtp_pipe", "garbage", "GNU Go starting\n=1 x\r\n\r\n=9 wrong id\n\n\x00\x01\x02\n")
write("gtp_pipe", "fence", "=1 a\n\n=2 b\n\n=3\n\n=4 resign\n\n=5 A1 1\nB2 2\n=6 2\n\n")
