#!/usr/bin/env python3
"""Packs a skin directory into a ZIP archive with entries "<skinDir>/<file>".
Usage: pack_skin.py <source dir> <skin dir name> <output zip> [--exclude NAME ...]
                    [--appconfig NAME=VALUE | NAME@ATTRIBUTE=VALUE ...]

--appconfig changes an element of ROOT/APPCONFIG in the skin's XML files that
have one (replaced, or added when missing): a skin whose addresses point at a
test server, e.g. --appconfig FAST_Content_Url=http://127.0.0.1:8080/content/list.xml."""
import sys
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from skinconfig import parse_option, set_appconfig  # noqa: E402


def main():
    source, skin_dir, output = Path(sys.argv[1]), sys.argv[2], Path(sys.argv[3])
    rest = sys.argv[4:]
    excluded = {rest[i + 1] for i in range(len(rest) - 1) if rest[i] == "--exclude"}
    appconfig = {}
    for i in range(len(rest) - 1):
        if rest[i] == "--appconfig":
            parse_option(rest[i + 1], appconfig)
    output.parent.mkdir(parents=True, exist_ok=True)
    with zipfile.ZipFile(output, "w", zipfile.ZIP_DEFLATED) as archive:
        for path in sorted(source.iterdir()):
            if path.is_file() and path.name not in excluded:
                data = path.read_bytes()
                if appconfig and path.suffix.lower() == ".xml" and b"</APPCONFIG>" in data:
                    data = set_appconfig(data.decode("utf-8"), appconfig).encode("utf-8")
                info = zipfile.ZipInfo(f"{skin_dir}/{path.name}", (2026, 1, 1, 0, 0, 0))
                info.compress_type = zipfile.ZIP_DEFLATED
                archive.writestr(info, data)


if __name__ == "__main__":
    main()
