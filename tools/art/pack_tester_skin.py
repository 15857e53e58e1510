#!/usr/bin/env python3
"""Packs the tester's skin directory into a ZIP archive with its files at the
archive's root and its sub-folders (httpResult/) kept, names in UTF-8.
Usage: pack_tester_skin.py <skin dir> <output zip>"""
import sys
import zipfile
from pathlib import Path


def main():
    source, output = Path(sys.argv[1]), Path(sys.argv[2])
    output.parent.mkdir(parents=True, exist_ok=True)
    with zipfile.ZipFile(output, "w", zipfile.ZIP_DEFLATED) as archive:
        for path in sorted(p for p in source.rglob("*") if p.is_file()):
            if path.suffix in (".py", ".md") or path.name.startswith("."):
                continue
            info = zipfile.ZipInfo(path.relative_to(source).as_posix(), (2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, path.read_bytes())


if __name__ == "__main__":
    main()
