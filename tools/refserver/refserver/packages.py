"""Update packages: ZIP archives built on the fly, good ones and hostile ones.

The update service serves what these functions build, and tests of the
updater call them directly to make the archives they need:

    from refserver.packages import build_zip, corrupt_entry, long_name
    good = build_zip([("Tarvo.dat", b"new"), ("bin/a.dll", "text is UTF-8")])
    evil = build_zip([("../../x.dll", b"MZ"), ("C:\\x.dll", b"MZ")])
    bad = corrupt_entry(build_zip([("a.dll", b"x" * 4096)], compression="stored"), "a.dll")

An entry name is kept byte for byte: a str is stored as ASCII, or as UTF-8
with the UTF-8 flag, or in code page 936 (GBK) without the flag when
`gbk_names` is set (the encoding the updater reads names in); a bytes name is
stored exactly as given, without the flag. Backslashes, drive letters and
".." stay as written. Every entry carries the same fixed time stamp, so the
same entries always give the same bytes.
"""

import base64
import os
import zipfile
from io import BytesIO

DATE_TIME = (2026, 1, 1, 12, 0, 0)

COMPRESSIONS = {"deflated": zipfile.ZIP_DEFLATED, "stored": zipfile.ZIP_STORED}

# Bytes that no ZIP reader takes for an archive.
NOT_A_ZIP = b"<html><body>This is not a ZIP archive.</body></html>\n"

# Entry names that must never leave the directory they are extracted into.
HOSTILE_NAMES = (
    "../../x.dll",
    "..\\..\\x.dll",
    "a/../../x.dll",
    "C:\\x.dll",
    "C:/x.dll",
    "\\x.dll",
    "/x.dll",
    "\\\\server\\share\\x.dll",
)

_UTF8_FLAG = 0x800


class PackageError(ValueError):
    """A package description that cannot be built."""


class _Entry(zipfile.ZipInfo):
    """A ZipInfo whose name goes into the archive as the exact bytes given."""

    def __init__(self, raw_name, utf8, date_time):
        # The str name is zipfile's own bookkeeping; the archive gets raw_name.
        super().__init__(raw_name.decode("cp437"), date_time)
        self.raw_name = raw_name
        self.utf8 = utf8

    def _encodeFilenameFlags(self):
        if self.utf8:
            return self.raw_name, self.flag_bits | _UTF8_FLAG
        return self.raw_name, self.flag_bits & ~_UTF8_FLAG


def pattern(size):
    """`size` bytes in which byte i is i % 251: a large entry whose content a
    test can check."""
    block = bytes(range(251))
    return (block * (size // 251 + 1))[:max(0, size)]


def encode_name(name, gbk_names=False):
    """The bytes under which `name` (str or bytes) is stored, and whether the
    archive marks them as UTF-8."""
    if isinstance(name, (bytes, bytearray)):
        return bytes(name), False
    if gbk_names:
        try:
            return name.encode("gbk"), False
        except UnicodeEncodeError:
            raise PackageError(f"entry name {name!r} has no GBK encoding") from None
    try:
        return name.encode("ascii"), False
    except UnicodeEncodeError:
        return name.encode("utf-8"), True


def _data(value):
    if value is None:
        return b""
    if isinstance(value, str):
        return value.encode("utf-8")
    return bytes(value)


def build_zip(entries, gbk_names=False, compression="deflated"):
    """A ZIP archive of `entries`, in order.

    Each entry is a pair (name, data) or a dict with "name" and one of
    "text" (stored as UTF-8), "base64", "data" (bytes) or "size" (that many
    bytes of pattern(), for large packages); "dir": true makes
    a directory entry (give the name its trailing "/"), "compress" overrides
    `compression` for that entry ("deflated" or "stored"). A name is str or
    bytes (see the module's notes); data is str (UTF-8) or bytes.
    """
    out = BytesIO()
    with zipfile.ZipFile(out, "w") as archive:
        for item in entries:
            if isinstance(item, dict):
                item = dict(item)
                name = item.pop("name", None)
                is_dir = bool(item.pop("dir", False))
                readonly = bool(item.pop("readonly", False))
                kind = item.pop("compress", compression)
                if "base64" in item:
                    data = base64.b64decode(item.pop("base64"), validate=True)
                elif "size" in item:
                    data = pattern(int(item.pop("size")))
                elif "text" in item:
                    data = _data(item.pop("text"))
                else:
                    data = _data(item.pop("data", b""))
                if item:
                    raise PackageError(f"unknown entry keys {sorted(item)}")
            else:
                name, data = item
                data, is_dir, kind, readonly = _data(data), False, compression, False
            if name is None or name in ("", b""):
                raise PackageError("an entry needs a name")
            if kind not in COMPRESSIONS:
                raise PackageError(f"compression {kind!r}: use deflated or stored")
            raw, utf8 = encode_name(name, gbk_names)
            info = _Entry(raw, utf8, DATE_TIME)
            if is_dir:
                info.external_attr = (0o40755 << 16) | 0x10
                info.compress_type = zipfile.ZIP_STORED
                data = b""
            else:
                info.external_attr = (0o444 << 16) | 0x01 if readonly else 0o644 << 16
                info.compress_type = COMPRESSIONS[kind]
            archive.writestr(info, data)
    return out.getvalue()


def stored_name(info):
    """The bytes under which the archive stores the name of `info` (a
    zipfile.ZipInfo read from an archive)."""
    return info.orig_filename.encode("utf-8" if info.flag_bits & _UTF8_FLAG else "cp437")


def _gbk_ok(name):
    try:
        name.encode("gbk")
        return True
    except UnicodeEncodeError:
        return False


def entry_data_span(archive, name):
    """(offset, length) of the compressed data of the first entry named
    `name`: the stored bytes, or a str as build_zip would have stored it
    (ASCII, UTF-8 or GBK)."""
    wanted = {bytes(name)} if isinstance(name, (bytes, bytearray)) else {
        encode_name(name)[0], *([name.encode("gbk")] if _gbk_ok(name) else [])}
    with zipfile.ZipFile(BytesIO(archive)) as reader:
        for info in reader.infolist():
            if stored_name(info) in wanted:
                header = archive[info.header_offset:info.header_offset + 30]
                name_len = int.from_bytes(header[26:28], "little")
                extra_len = int.from_bytes(header[28:30], "little")
                return info.header_offset + 30 + name_len + extra_len, info.compress_size
    raise PackageError(f"no entry {name!r} in the archive")


def corrupt_entry(archive, name, count=4):
    """`archive` with `count` bytes in the middle of entry `name`'s
    compressed data inverted; its headers (and recorded CRC) are left as they
    are, so reading the entry fails its CRC check (a deflated entry may fail
    to inflate first)."""
    offset, length = entry_data_span(archive, name)
    if length == 0:
        raise PackageError(f"entry {name!r} has no data to corrupt")
    count = max(1, min(count, length))
    start = offset + (length - count) // 2
    data = bytearray(archive)
    for i in range(start, start + count):
        data[i] ^= 0xFF
    return bytes(data)


def _headers(archive, name):
    """Offsets of the local and the central header of the first entry named
    `name` (str as build_zip stores it, or bytes), found by scanning the
    central directory."""
    wanted = {bytes(name)} if isinstance(name, (bytes, bytearray)) else {
        encode_name(name)[0], *([name.encode("gbk")] if _gbk_ok(name) else [])}
    at = archive.rfind(b"PK\x05\x06")
    if at < 0:
        raise PackageError("no end of central directory")
    at = int.from_bytes(archive[at + 16:at + 20], "little")
    while archive[at:at + 4] == b"PK\x01\x02":
        name_len, extra_len, comment_len = (int.from_bytes(archive[at + i:at + i + 2], "little")
                                            for i in (28, 30, 32))
        if archive[at + 46:at + 46 + name_len] in wanted:
            return int.from_bytes(archive[at + 42:at + 46], "little"), at
        at += 46 + name_len + extra_len + comment_len
    raise PackageError(f"no entry {name!r} in the archive")


def break_header(archive, *names):
    """`archive` with the central directory headers of the entries `names`
    made unreadable (their signatures broken): a reader stops listing at the
    first."""
    centrals = [_headers(archive, name)[1] for name in names]
    data = bytearray(archive)
    for central in centrals:
        data[central + 2] = 9
    return bytes(data)


def declare_size(archive, name, size):
    """`archive` whose entry `name` declares `size` uncompressed bytes in its
    local and central headers (at most 4 GiB - 1), whatever its data holds:
    an entry that claims to be huge without taking that space."""
    local, central = _headers(archive, name)
    data = bytearray(archive)
    data[local + 22:local + 26] = int(size).to_bytes(4, "little")
    data[central + 24:central + 28] = int(size).to_bytes(4, "little")
    return bytes(data)


def long_name(length, suffix=".dll", segment=0):
    """An entry name of exactly `length` characters ending in `suffix`; with
    `segment` > 0 it is cut into directories of that many characters."""
    if length <= len(suffix):
        raise PackageError("the name must be longer than its suffix")
    stem = ""
    letters = "abcdefghijklmnopqrstuvwxyz"
    while len(stem) < length - len(suffix):
        if segment and len(stem) % (segment + 1) == segment:
            stem += "/"
        else:
            stem += letters[len(stem) % len(letters)]
    if stem.endswith("/"):
        stem = stem[:-1] + "z"
    return stem + suffix


def package_from_setup(setup, base_dir=None):
    """The bytes of the package that a scenario describes (a dict):

    - "file": a file path (relative paths are taken from `base_dir`, default
      the current directory), served as it is;
    - "entries": a list as for build_zip (names and "text"/"base64"), or an
      object name -> text; with "gbk_names" and "compression";
    - "raw" (text) or "raw_base64": these bytes, e.g. not a ZIP at all;
    then "corrupt": an entry name (or a list of them) whose data is damaged
    with corrupt_entry; "declare_size": an object entry name -> size given to
    declare_size; "break_header": an entry name (or a list) given to
    break_header.
    """
    sources = [key for key in ("file", "entries", "raw", "raw_base64") if key in setup]
    if len(sources) != 1:
        raise PackageError("a package needs exactly one of file, entries, raw, raw_base64")
    source = sources[0]
    if source == "file":
        path = os.path.join(base_dir or os.getcwd(), setup["file"])
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError as exc:
            raise PackageError(f"package file {path}: {exc}") from None
    elif source == "entries":
        entries = setup["entries"]
        if isinstance(entries, dict):
            entries = list(entries.items())
        data = build_zip(entries, bool(setup.get("gbk_names", False)),
                         setup.get("compression", "deflated"))
    elif source == "raw":
        data = _data(setup["raw"])
    else:
        data = base64.b64decode(setup["raw_base64"], validate=True)
    corrupt = setup.get("corrupt")
    for name in [corrupt] if isinstance(corrupt, str) else (corrupt or []):
        data = corrupt_entry(data, name)
    for name, size in (setup.get("declare_size") or {}).items():
        data = declare_size(data, name, size)
    broken = setup.get("break_header")
    broken = [broken] if isinstance(broken, str) else (broken or [])
    if broken:
        data = break_header(data, *broken)
    return data
