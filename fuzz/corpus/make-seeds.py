#!/usr/bin/env python3
"""Writes the crafted seed inputs of the fuzz targets into this folder.

Small, valid examples of every route the reader takes, so that the fuzzers
start from inputs that reach deep into the walks. Run it again after a
change; the files it writes are committed.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def tiff(little=True, make=b"Canon", model=b"Canon EOS 20D"):
    """A TIFF block: IFD0 (Make, Model, Software, EXIF pointer) and an EXIF
    directory with the values a caption uses."""
    e = "<" if little else ">"
    out = bytearray(b"II" if little else b"MM")
    out += struct.pack(e + "HI", 42, 8)
    ifd0 = [(271, 2, len(make) + 1, None, make + b"\0"),
            (272, 2, len(model) + 1, None, model + b"\0"),
            (305, 2, 4, b"v1\0\0", None),
            (34665, 4, 1, "exif", None)]
    exif = [(33434, 5, 1, None, struct.pack(e + "II", 1, 250)),
            (33437, 5, 1, None, struct.pack(e + "II", 56, 10)),
            (34855, 3, 1, struct.pack(e + "HH", 200, 0), None),
            (36864, 7, 4, b"0220", None),
            (36867, 2, 20, None, b"2024:01:02 03:04:05\0"),
            (37380, 10, 1, None, struct.pack(e + "ii", -1, 3)),
            (37385, 3, 1, struct.pack(e + "HH", 16, 0), None),
            (37386, 5, 1, None, struct.pack(e + "II", 50, 1)),
            (40962, 4, 1, struct.pack(e + "I", 640), None),
            (40963, 3, 1, struct.pack(e + "HH", 480, 0), None),
            (41495, 3, 1, struct.pack(e + "HH", 2, 0), None)]
    ifd0_at = 8
    exif_at = ifd0_at + 2 + 12 * len(ifd0) + 4
    data_at = exif_at + 2 + 12 * len(exif) + 4
    data = bytearray()

    def directory(entries):
        nonlocal data
        d = bytearray(struct.pack(e + "H", len(entries)))
        for tag, typ, count, inline, extra in entries:
            if inline == "exif":
                field = struct.pack(e + "I", exif_at)
            elif inline is not None:
                field = inline
            else:
                field = struct.pack(e + "I", data_at + len(data))
                data += extra
                if len(data) % 2:
                    data += b"\0"
            d += struct.pack(e + "HHI", tag, typ, count) + field
        return d + b"\0\0\0\0"

    out += directory(ifd0)
    out += directory(exif)
    out += data
    return bytes(out)


def jpeg(block):
    app1 = b"Exif\0\0" + block
    return (b"\xff\xd8\xff\xe1" + struct.pack(">H", len(app1) + 2) + app1 +
            b"\xff\xdb\x00\x04\x00\x00\xff\xd9")


def resource_8bim(rid, payload, name=b""):
    out = b"8BIM" + struct.pack(">H", rid) + bytes([len(name)]) + name
    if (len(name) + 1) % 2:
        out += b"\0"
    out += struct.pack(">I", len(payload)) + payload
    if len(payload) % 2:
        out += b"\0"
    return out


def psd(block):
    resources = resource_8bim(1005, b"\0" * 16) + resource_8bim(1058, block, b"x")
    header = b"8BPS" + struct.pack(">H", 1) + b"\0" * 6 + struct.pack(">HIIHH", 3, 4, 4, 8, 3)
    return header + struct.pack(">I", 0) + struct.pack(">I", len(resources)) + resources + b"\0" * 8


def eps_text(block, line_end=b"\n"):
    hexed = (resource_8bim(1005, b"\0" * 6) + resource_8bim(1058, block)).hex().upper().encode()
    lines = [b"%!PS-Adobe-3.0 EPSF-3.0", b"%%BoundingBox: 0 0 10 10",
             b"%%BeginPhotoshop: %d" % (len(hexed) // 2)]
    for i in range(0, len(hexed), 64):
        lines.append(b"% " + hexed[i:i + 64])
    lines += [b"%EndPhotoshop", b"showpage", b"%%EOF"]
    return line_end.join(lines) + line_end


def dos_eps(block):
    ps = eps_text(block, b"\r\n")
    header = b"\xc5\xd0\xd3\xc6" + struct.pack("<IIIIIIH", 30, len(ps), 0, 0, 0, 0, 0xFFFF)
    return header + ps


def resource_fork(resources):
    """A classic resource fork holding (type, id, bytes) resources."""
    data = bytearray()
    types = {}
    for rtype, rid, payload in resources:
        types.setdefault(rtype, []).append((rid, len(data)))
        data += struct.pack(">I", len(payload)) + payload
    type_list = bytearray(struct.pack(">H", len(types) - 1))
    refs = bytearray()
    ref_base = 2 + 8 * len(types)
    for rtype, entries in types.items():
        type_list += rtype + struct.pack(">HH", len(entries) - 1, ref_base + len(refs))
        for rid, offset in entries:
            refs += struct.pack(">hhB", rid, -1, 0) + struct.pack(">I", offset)[1:] + b"\0" * 4
    map_body = b"\0" * 16 + b"\0" * 4 + b"\0\0" + b"\0\0" + struct.pack(">HH", 28, 28 + len(type_list) + len(refs))
    fork_map = map_body + type_list + refs
    data_offset = 256
    map_offset = data_offset + len(data)
    header = struct.pack(">IIII", data_offset, map_offset, len(data), len(fork_map))
    return header + b"\0" * (data_offset - 16) + bytes(data) + fork_map


def apple_double(fork, type_code=b"JPEG", flags=0):
    finder = type_code + b"8BIM" + struct.pack(">H", flags) + b"\0" * 22
    entries = [(9, finder), (2, fork)]
    offset = 26 + 12 * len(entries)
    head = struct.pack(">II", 0x00051607, 0x00020000) + b"\0" * 16 + struct.pack(">H", len(entries))
    body = b""
    for eid, content in entries:
        head += struct.pack(">III", eid, offset + len(body), len(content))
        body += content
    return head + body


def write(target, name, data):
    folder = os.path.join(HERE, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    le, be = tiff(True), tiff(False, b"NIKON", b"E4500")
    plain_jpeg = b"\xff\xd8\xff\xdb\x00\x04\x00\x00\xff\xd9"
    fork = resource_fork([(b"8BIM", 1058, be), (b"ICN#", 128, b"\0" * 8)])
    # fuzz_exifinfo: flag byte, then the picture (see fuzz_exifinfo.cpp).
    write("fuzz_exifinfo", "tiff-le", b"\0" + le)
    write("fuzz_exifinfo", "jpeg-be", b"\0" + jpeg(be))
    write("fuzz_exifinfo", "psd", b"\0" + psd(le))
    write("fuzz_exifinfo", "eps-lf", b"\0" + eps_text(be))
    write("fuzz_exifinfo", "eps-dos", b"\0" + dos_eps(le))
    ad = apple_double(fork)
    write("fuzz_exifinfo", "jpeg-fork", b"\1" + struct.pack(">H", len(ad)) + ad + plain_jpeg)
    write("fuzz_exifinfo", "tga-name", b"\2" + b"\0" * 20 + b"TRUEVISION-XFILE.\0")
    # fuzz_eps
    write("fuzz_eps", "eps-lf", eps_text(be))
    write("fuzz_eps", "eps-crlf", eps_text(le, b"\r\n"))
    write("fuzz_eps", "eps-dos", dos_eps(be))
    write("fuzz_eps", "hex-block", (resource_8bim(1058, le)).hex().encode())
    # fuzz_resourcefork
    write("fuzz_resourcefork", "appledouble", ad)
    write("fuzz_resourcefork", "appledouble-alias", apple_double(b"", b"\0\0\0\0", 0x8000))
    write("fuzz_resourcefork", "fork", fork)
    # fuzz_prefs
    write("fuzz_prefs", "first-start",
          b'<?xml version="1.0" encoding="UTF-8"?>\n<root><BBcode>yes</BBcode><AutoCut>yes</AutoCut>'
          b"<AutoQuit>no</AutoQuit><URLstate>no</URLstate><URLimage></URLimage>"
          b"<windPos>24,48,0,0</windPos><Tags>bbcode</Tags><Language>fr</Language><Lens>no</Lens>"
          b"<EveryPicture>no</EveryPicture></root>\n")
    write("fuzz_prefs", "hand-made",
          b"<prefs>\n  <bbcode>NO</bbcode>\n  <URLIMAGE>http://a.example/&amp;&lt;x/</URLIMAGE>\n"
          b"  <!-- note -->\n  <urlstate>Yes</urlstate><windPos>1,2,3,4,5</windPos>\n  <AutoQuit/>\n</prefs>\n")
    write("fuzz_prefs", "entities",
          b'<?xml version="1.0"?>\n<!DOCTYPE root [<!ENTITY a "aaaaaaaa"><!ENTITY b "&a;&a;&a;&a;">'
          b'<!ENTITY ext SYSTEM "file:///etc/hostname">]>\n'
          b"<root><URLimage>&b;&ext;</URLimage><BBcode>no</BBcode></root>\n")


if __name__ == "__main__":
    main()
