#!/usr/bin/env python3
"""Checks the Windows program for high DPI from what scripts/test-windows.sh left behind: the
manifest inside the executable, and the main window that Wine showed at 96, 144 and 192 DPI (its
control listing and its picture): laid out at that DPI from the dialog's units, every caption
whole, every button drawn with its caption.

    check-wine-dpi.py EXE DIR

DIR holds controls.txt and window.png (96 DPI), controls-dpiN.txt and window-dpiN.png (N DPI).
"""
import re
import struct
import sys
import xml.etree.ElementTree as ET
import zlib
from collections import Counter

passed = failed = 0


def check(ok, what):
    global passed, failed
    if ok:
        passed += 1
    else:
        failed += 1
        print("FAILED:", what)


def manifests(path):
    """The RT_MANIFEST resources of a PE file: [(id, bytes)]."""
    d = open(path, "rb").read()
    pe = struct.unpack_from("<I", d, 0x3C)[0]
    if d[pe:pe + 4] != b"PE\0\0":
        raise ValueError(path + " is not a PE file")
    sections_count = struct.unpack_from("<H", d, pe + 6)[0]
    optional_size = struct.unpack_from("<H", d, pe + 20)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", d, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    resources_rva = struct.unpack_from("<I", d, directories + 2 * 8)[0]
    if resources_rva == 0:
        return []
    sections = []
    for i in range(sections_count):
        s = optional + optional_size + 40 * i
        virtual_size, rva, raw_size, raw = struct.unpack_from("<IIII", d, s + 8)
        sections.append((rva, max(virtual_size, raw_size), raw))

    def offset(rva):
        for start, size, raw in sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError("a resource outside every section")

    base = offset(resources_rva)

    def entries(at):
        named, ids = struct.unpack_from("<HH", d, base + at + 12)
        for i in range(named + ids):
            yield struct.unpack_from("<II", d, base + at + 16 + 8 * i)

    found = []
    for kind, types in entries(0):
        if kind != 24 or not types & 0x80000000:
            continue
        for name, names in entries(types & 0x7FFFFFFF):
            for _, language in entries(names & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", d, base + language)
                found.append((name, d[offset(rva):offset(rva) + size]))
    return found


def read_png(path):
    """(width, height, pixel(x, y)) of an 8-bit RGB PNG without interlace, as the host writes."""
    data = open(path, "rb").read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", path + " is a PNG file")
    pos, idat, size = 8, b"", (0, 0)
    while pos + 8 <= len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"IHDR":
            size = struct.unpack(">II", data[pos + 8:pos + 16])
        if kind == b"IDAT":
            idat += data[pos + 8:pos + 8 + n]
        pos += 12 + n
    w, h = size
    raw = zlib.decompress(idat)
    rows = [raw[y * (w * 3 + 1) + 1:(y + 1) * (w * 3 + 1)] for y in range(h)]
    return w, h, lambda x, y: tuple(rows[y][x * 3:x * 3 + 3])


def listing(path):
    lines = [l.rstrip("\r\n") for l in open(path, encoding="utf-8", errors="replace")]
    head = re.match(r'window (\d+)x(\d+) client (\d+)x(\d+) dpi (\d+) ([\w-]+) "(.*)"$',
                    lines[0] if lines else "")
    controls = []
    for l in lines[1:]:
        m = re.match(r'control (-?\d+) (\w+) (-?\d+),(-?\d+),(\d+),(\d+) (\w+) \w+ fit (\S+) "(.*)"$',
                     l)
        check(m is not None, "control line: " + l)
        if m:
            controls.append(dict(id=int(m[1]), cls=m[2].lower(), x=int(m[3]), y=int(m[4]),
                                 w=int(m[5]), h=int(m[6]), visible=m[7] == "visible", fit=m[8],
                                 text=m[9]))
    return head, controls


exe, folder = sys.argv[1], sys.argv[2]

# The manifest: per-monitor DPI awareness, the older dpiAware beside it, and nothing else: no
# dependency on the version 6 common controls, whose look the controls are not to take.
found = manifests(exe)
check([name for name, _ in found] == [1], "one manifest, resource 1, in %s" % exe)
if found:
    root = ET.fromstring(found[0][1])
    local = lambda e: e.tag.rsplit("}", 1)[-1]
    by_name = {}
    for e in root.iter():
        by_name.setdefault(local(e), []).append(e)
    awareness = [t.strip() for t in (by_name.get("dpiAwareness", [None])[0].text or "").split(",")] \
        if "dpiAwareness" in by_name else []
    check(awareness[:1] == ["PerMonitorV2"] and "PerMonitor" in awareness,
          "dpiAwareness PerMonitorV2, then PerMonitor: %r" % awareness)
    aware = by_name.get("dpiAware", [])
    check(len(aware) == 1 and (aware[0].text or "").strip() == "true/pm", "dpiAware true/pm")
    check("dependency" not in by_name and b"Common-Controls" not in found[0][1],
          "no common-controls dependency: the classic look stays")

# The window at each DPI.
base_client = None
for dpi, name in ((96, ""), (144, "-dpi144"), (192, "-dpi192")):
    head, controls = listing("%s/controls%s.txt" % (folder, name))
    check(head is not None, "the window line at %d DPI" % dpi)
    if head is None:
        continue
    check(int(head[5]) == dpi, "the window laid out at %d DPI, not %s" % (dpi, head[5]))
    check(head[6] in ("per-monitor-v2", "per-monitor"),
          "per-monitor aware at %d DPI, not %s" % (dpi, head[6]))
    client = (int(head[3]), int(head[4]))
    if dpi == 96:
        base_client = client
    elif base_client:
        # From dialog units at the DPI: the dialog grows with its font, about dpi / 96.
        ratio = client[0] / base_client[0]
        # (Not exactly: the font's average character width, which dialog units follow, is
        # rounded at each size.) Not scaled at all would be 1.
        check(abs(ratio - dpi / 96) < 0.12 * dpi / 96,
              "client %dx%d at %d DPI is %.2f times the 96 DPI one" % (*client, dpi, ratio))
    # Every caption has the room it needs, measured with the control's own font. The picture
    # decides two cases the extents alone do not: a label's extent counts the advance after its
    # last glyph, so one a pixel or two wider than its room is whole when no ink touches either
    # side of it; and a caption may lose the part of its last line below the baseline (the
    # template gives "Step duration (µs)" 24 dialog pixels for two lines of 13 at 96 DPI too),
    # never more.
    w, h, pixel = read_png("%s/window%s.png" % (folder, name))
    border = (w - client[0]) // 2
    top = h - client[1] - border

    def ink_at_column(c, x):
        return any(sum(pixel(border + x, top + y)) < 3 * 128
                   for y in range(c["y"], min(c["y"] + c["h"], h - top)))

    measured = 0
    for c in controls:
        m = re.match(r"(\d+)x(\d+)/(-?\d+)x(-?\d+)/(\d+)$", c["fit"])
        if not m or not c["visible"]:
            continue
        measured += 1
        need_w, need_h, room_w, room_h, descent = map(int, m.groups())
        wide = need_w > room_w and not (
            c["cls"] == "static" and not ink_at_column(c, c["x"])
            and not ink_at_column(c, c["x"] + c["w"] - 1))
        tall = need_h > room_h + descent
        check(not wide and not tall,
              "%r at %d DPI needs %dx%d, has %dx%d" % (c["text"], dpi, need_w, need_h, room_w,
                                                         room_h))
    check(measured >= 30, "%d captions measured at %d DPI" % (measured, dpi))
    # The picture is the window, and every button shows its caption.
    check((w, h) == (int(head[1]), int(head[2])), "picture of the window's size at %d DPI" % dpi)
    for c in controls:
        if c["cls"] == "button" and c["id"] > 0 and c["visible"] and c["text"]:
            colours = {pixel(border + x, top + y)
                       for y in range(c["y"], min(c["y"] + c["h"], h - top))
                       for x in range(c["x"], min(c["x"] + c["w"], w - border))}
            check(len(colours) > 2, "button %d drawn with its caption at %d DPI" % (c["id"], dpi))

print("wine-dpi: %d passed, %d failed" % (passed, failed))
sys.exit(1 if failed else 0)
