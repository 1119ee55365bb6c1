#!/usr/bin/env python3
"""Writes real zip files for the tests and benchmarks.

make_zip.py OUT MANIFEST   entries from a manifest of tab-separated lines:
                           method (stored, deflated, bzip2 or dir), entry name, and
                           the file that holds the entry's bytes
make_zip.py OUT --many N   N small deflated entries spread over 100 folders
"""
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


if __name__ == "__main__":
    if sys.argv[2] == "--many":
        many(sys.argv[1], int(sys.argv[3]))
    else:
        from_manifest(sys.argv[1], sys.argv[2])
