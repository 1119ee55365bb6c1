#!/usr/bin/env python3
"""Writes real zip files for the tests and benchmarks.

make_zip.py OUT MANIFEST   entries from a manifest of tab-separated lines:
                           method (stored, deflated, bzip2 or dir), entry name, and
                           the file that holds the entry's bytes
make_zip.py OUT --many N   N small deflated entries spread over 100 folders
make_zip.py DIR --seeds    a few small zips of different shapes, the fuzz
                           target's seeds
"""
import io
import os
import sys
import zipfile


def entry(name, method):
    info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
    info.compress_type = method
    info.external_attr = 0o644 << 16
    return info


def from_manifest(out, manifest):
    methods = {"stored": zipfile.ZIP_STORED, "deflated": zipfile.ZIP_DEFLATED, "bzip2": zipfile.ZIP_BZIP2}
    with open(manifest, encoding="utf-8") as lines, zipfile.ZipFile(out, "w") as zf:
        for line in lines:
            line = line.rstrip("\n")
            if not line:
                continue
            method, name, content = line.split("\t")
            if method == "dir":
                zf.writestr(entry(name, zipfile.ZIP_STORED), b"")
                continue
            with open(content, "rb") as f:
                zf.writestr(entry(name, methods[method]), f.read())


def many(out, count):
    with zipfile.ZipFile(out, "w") as zf:
        for i in range(count):
            zf.writestr(entry("Media/d%03d/f%06d.txt" % (i % 100, i), zipfile.ZIP_DEFLATED), b"entry %d" % i)


class Unseekable(io.RawIOBase):
    """A stream zipfile cannot seek back in, so each entry gets a data descriptor."""

    def __init__(self, out):
        self.out = out

    def writable(self):
        return True

    def write(self, data):
        return self.out.write(data)


def seeds(folder):
    os.makedirs(folder, exist_ok=True)
    text = b"seed text, seed text, seed text\n"
    shapes = {
        "empty.zip": [],
        "stored.zip": [("Config/a.json", zipfile.ZIP_STORED, b'{"a": 1}')],
        "deflated.zip": [("Media/ui/banner.txt", zipfile.ZIP_DEFLATED, text * 4)],
        "bzip2.zip": [("Media/b.txt", zipfile.ZIP_BZIP2, text)],
        "lzma.zip": [("Media/l.txt", zipfile.ZIP_LZMA, text)],
        "folders.zip": [("Media/", zipfile.ZIP_STORED, b""), ("Media/map/", zipfile.ZIP_STORED, b""),
                        ("Media/map/arena.json", zipfile.ZIP_DEFLATED, b"{}"),
                        ("Root.txt", zipfile.ZIP_STORED, b"r")],
        "empty-entry.zip": [("Media/none.bin", zipfile.ZIP_DEFLATED, b"")],
    }
    for name, entries in shapes.items():
        with zipfile.ZipFile(os.path.join(folder, name), "w") as zf:
            for entry_name, method, data in entries:
                zf.writestr(entry(entry_name, method), data)
    with zipfile.ZipFile(os.path.join(folder, "comment.zip"), "w") as zf:
        zf.comment = b"an archive comment"
        zf.writestr(entry("Media/c.txt", zipfile.ZIP_DEFLATED), text)
    with zipfile.ZipFile(os.path.join(folder, "zip64.zip"), "w") as zf:
        with zf.open(entry("Media/z.txt", zipfile.ZIP_DEFLATED), "w", force_zip64=True) as f:
            f.write(text)
    with open(os.path.join(folder, "descriptor.zip"), "wb") as out:
        with zipfile.ZipFile(Unseekable(out), "w") as zf:
            zf.writestr(entry("Media/d.txt", zipfile.ZIP_DEFLATED), text)
            zf.writestr(entry("Media/s.txt", zipfile.ZIP_STORED), b"s")
    many(os.path.join(folder, "many.zip"), 3)


if __name__ == "__main__":
    if sys.argv[2] == "--seeds":
        seeds(sys.argv[1])
    elif sys.argv[2] == "--many":
        many(sys.argv[1], int(sys.argv[3]))
    else:
        from_manifest(sys.argv[1], sys.argv[2])
