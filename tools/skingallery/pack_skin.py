#!/usr/bin/env python3
"""Packs a skin directory into a ZIP archive with entries "<skinDir>/<file>".
Usage: pack_skin.py <source dir> <skin dir name> <output zip> [--exclude NAME ...]"""
import sys
import zipfile
from pathlib import Path


def main():
    source, skin_dir, output = Path(sys.argv[1]), sys.argv[2], Path(sys.argv[3])
    rest = sys.argv[4:]
    excluded = {rest[i + 1] for i in range(len(rest) - 1) if rest[i] == "--exclude"}
    output.parent.mkdir(parents=True, exist_ok=True)
    with zipfile.ZipFile(output, "w", zipfile.ZIP_DEFLATED) as archive:
        for path in sorted(source.iterdir()):
            if path.is_file() and path.name not in excluded:
                info = zipfile.ZipInfo(f"{skin_dir}/{path.name}", (2026, 1, 1, 0, 0, 0))
                info.compress_type = zipfile.ZIP_DEFLATED
                archive.writestr(info, path.read_bytes())


if __name__ == "__main__":
    main()
