#!/usr/bin/env python3
"""Prints the version resource of a Windows executable as JSON, read from the file alone:
{"file_version": "2.5.0.0", "product_version": "2.5.0.0", "strings": {"ProductName": ...}}.
Exits 1 with a message when the file is not a PE image or carries no version resource."""
import json
import struct
import sys

RT_VERSION = 16


def fail(why):
    print("pe-version: %s: %s" % (sys.argv[1], why), file=sys.stderr)
    sys.exit(1)


def resource_section(data):
    if data[:2] != b"MZ":
        fail("not an executable")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        fail("no PE header")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    rva, size = struct.unpack_from("<II", data, directories + 2 * 8)
    if not rva:
        fail("no resources")
    table = optional + optional_size
    for i in range(sections):
        s = table + 40 * i
        vsize, vaddr, raw_size, raw_at = struct.unpack_from("<IIII", data, s + 8)
        if vaddr <= rva < vaddr + max(vsize, raw_size):
            return rva, lambda r: r - vaddr + raw_at
    fail("the resource directory lies in no section")


def entries(data, at):
    named, numbered = struct.unpack_from("<12xHH", data, at)
    for i in range(named + numbered):
        name, target = struct.unpack_from("<II", data, at + 16 + 8 * i)
        yield name, target


def version_block(data):
    base_rva, to_file = resource_section(data)
    base = to_file(base_rva)
    for name, target in entries(data, base):
        if name == RT_VERSION and target & 0x80000000:
            node = base + (target & 0x7FFFFFFF)
            # The first name's directory of languages, then the first language's data.
            _, target = next(entries(data, node), (None, 0))
            if not target & 0x80000000:
                fail("a damaged version resource")
            _, leaf = next(entries(data, base + (target & 0x7FFFFFFF)), (None, 0x80000000))
            if leaf & 0x80000000:
                fail("a damaged version resource")
            rva, size = struct.unpack_from("<II", data, base + leaf)
            start = to_file(rva)
            return data[start:start + size]
    fail("no version resource")


def align(n):
    return (n + 3) & ~3


def parse(block, at=0):
    """One VS_VERSIONINFO-style node: (key, value bytes, text flag, children)."""
    length, value_length, is_text = struct.unpack_from("<HHH", block, at)
    end = at + length
    key_end = at + 6
    while block[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = block[at + 6:key_end].decode("utf-16-le")
    pos = align(key_end + 2)
    value_size = value_length * 2 if is_text else value_length
    value = block[pos:pos + value_size]
    pos = align(pos + value_size)
    children = []
    while pos < end:
        child = parse(block, pos)
        children.append(child)
        pos = align(pos + max(child[4], 1))
    return key, value, is_text, children, length


def main():
    if len(sys.argv) != 2:
        print("usage: pe-version.py FILE.exe", file=sys.stderr)
        sys.exit(3)
    data = open(sys.argv[1], "rb").read()
    key, value, _, children, _ = parse(version_block(data))
    if key != "VS_VERSION_INFO" or len(value) < 52:
        fail("a damaged version resource")
    signature, _, fms, fls, pms, pls = struct.unpack_from("<IIIIII", value)
    if signature != 0xFEEF04BD:
        fail("no fixed file information")
    dotted = lambda ms, ls: "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    strings = {}
    for child in children:
        if child[0] == "StringFileInfo":
            for table in child[3]:
                for k, v, is_text, _, _ in table[3]:
                    text = v.decode("utf-16-le") if is_text else v.decode("latin-1")
                    strings[k] = text.rstrip("\0")
    print(json.dumps({"file_version": dotted(fms, fls), "product_version": dotted(pms, pls),
                      "strings": strings}, sort_keys=True))


main()
