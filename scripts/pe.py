"""Reading the headers of Windows programs (PE files): machine type, section
names, the names a DLL exports, resources and the embedded application
manifest. Used by the release script, which refuses to ship a program of the
wrong architecture or without a manifest, and by the release tests."""
import struct
from pathlib import Path
from xml.etree import ElementTree

MACHINES = {0x14C: "x86", 0x8664: "x64"}
RT_MANIFEST = 24
# The manifest the loader reads for a program (CREATEPROCESS_MANIFEST_RESOURCE_ID).
PROGRAM_MANIFEST_ID = 1
# Windows reads each manifest element only in its own namespace.
MANIFEST_NAMESPACES = {
    "asm1": "urn:schemas-microsoft-com:asm.v1",
    "asm3": "urn:schemas-microsoft-com:asm.v3",
    "compat": "urn:schemas-microsoft-com:compatibility.v1",
    "ws2005": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
    "ws2016": "http://schemas.microsoft.com/SMI/2016/WindowsSettings",
    "ws2017": "http://schemas.microsoft.com/SMI/2017/WindowsSettings",
}


class PeFile:
    def __init__(self, path):
        self.data = Path(path).read_bytes()
        data = self.data
        if data[:2] != b"MZ":
            raise ValueError(f"{path}: not a Windows program (no MZ header)")
        (pe,) = struct.unpack_from("<I", data, 0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError(f"{path}: no PE signature")
        (self.machine, sections, _, symbols_at, symbols, optional_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", data, pe + 4)
        # Names longer than 8 characters are "/<offset>" into the string
        # table behind the COFF symbols.
        strings = symbols_at + 18 * symbols if symbols_at else None
        optional = pe + 24
        (magic,) = struct.unpack_from("<H", data, optional)
        self.is_64 = magic == 0x20B
        directories = optional + (112 if self.is_64 else 96)
        self.export_rva, self.export_size = struct.unpack_from("<II", data, directories)
        self.resource_rva, self.resource_size = struct.unpack_from("<II", data, directories + 16)
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            raw_name, vsize, rva, raw_size, raw_ptr = struct.unpack_from("<8sIIII", data,
                                                                         table + 40 * i)
            name = raw_name.rstrip(b"\0").decode("latin-1")
            if name.startswith("/") and name[1:].isdigit() and strings is not None:
                start = strings + int(name[1:])
                name = data[start:data.index(b"\0", start)].decode("latin-1")
            self.sections.append((name, vsize, rva, raw_size, raw_ptr))

    @property
    def architecture(self):
        return MACHINES.get(self.machine, hex(self.machine))

    @property
    def is_dll(self):
        return bool(self.characteristics & 0x2000)

    def section_names(self):
        return [s[0] for s in self.sections]

    def _offset(self, rva):
        for _, vsize, start, raw_size, raw_ptr in self.sections:
            if start <= rva < start + max(vsize, raw_size):
                return raw_ptr + rva - start
        raise ValueError(f"RVA {rva:#x} is in no section")

    def _text(self, rva):
        at = self._offset(rva)
        return self.data[at:self.data.index(b"\0", at)].decode("ascii")

    def exports(self):
        """The exported names, as the loader sees them (undecorated or not)."""
        if not self.export_rva:
            return []
        at = self._offset(self.export_rva)
        count, names_rva = struct.unpack_from("<I4xI", self.data, at + 24)
        names = self._offset(names_rva)
        return [self._text(struct.unpack_from("<I", self.data, names + 4 * i)[0])
                for i in range(count)]

    def resources(self):
        """{(type, name): bytes} from the resource table, the first language
        of each; a type or name is a number or an upper-case text."""
        if not self.resource_rva:
            return {}
        base = self._offset(self.resource_rva)
        data = self.data

        def entries(at):
            named, numbered = struct.unpack_from("<HH", data, base + at + 12)
            for i in range(named + numbered):
                key, target = struct.unpack_from("<II", data, base + at + 16 + 8 * i)
                if key & 0x80000000:
                    (length,) = struct.unpack_from("<H", data, base + (key & 0x7FFFFFFF))
                    start = base + (key & 0x7FFFFFFF) + 2
                    key = data[start:start + 2 * length].decode("utf-16-le")
                yield key, target

        found = {}
        for kind, types in entries(0):
            for name, names in entries(types & 0x7FFFFFFF):
                if not names & 0x80000000:
                    continue
                for _, leaf in entries(names & 0x7FFFFFFF):
                    if leaf & 0x80000000:
                        continue
                    rva, size = struct.unpack_from("<II", data, base + leaf)
                    at = self._offset(rva)
                    found[(kind, name)] = data[at:at + size]
                    break
        return found

    def manifest(self):
        """The embedded application manifest (RT_MANIFEST 1) as text, or
        None without one."""
        raw = self.resources().get((RT_MANIFEST, PROGRAM_MANIFEST_ID))
        if raw is None:
            return None
        if raw[:2] in (b"\xff\xfe", b"\xfe\xff"):
            return raw.decode("utf-16")
        return raw.decode("utf-8-sig")

    def debug_link(self):
        """The file name of the separate debug information, or None."""
        for name, vsize, _, _, raw_ptr in self.sections:
            if name == ".gnu_debuglink":
                raw = self.data[raw_ptr:raw_ptr + vsize]
                return raw[:raw.index(b"\0")].decode("utf-8")
        return None

    def debug_link_crc(self):
        """The CRC-32 of the debug information file that the debug link
        records (behind the name, 4-byte aligned), or None without a link."""
        for name, vsize, _, _, raw_ptr in self.sections:
            if name == ".gnu_debuglink":
                raw = self.data[raw_ptr:raw_ptr + vsize]
                at = (raw.index(b"\0") + 4) & ~3
                return struct.unpack_from("<I", raw, at)[0]
        return None

    def fixed_version(self):
        """(file version, product version) from the version resource, as
        "a.b.c.d" texts, or None without one."""
        at = self.data.find(struct.pack("<I", 0xFEEF04BD))
        if at < 0:
            return None
        fms, fls, pms, pls = struct.unpack_from("<IIII", self.data, at + 8)

        def text(ms, ls):
            return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"

        return text(fms, fls), text(pms, pls)


def manifest_settings(text):
    """The entries of an application manifest that decide how Windows runs a
    program, read where Windows reads them (element and namespace):
    {"execution_level", "supported_os" (GUIDs, lower case), "dpi_aware",
    "dpi_awareness", "gdi_scaling", "dependencies" ([(name, version)])}; a
    missing entry is None or empty."""
    root = ElementTree.fromstring(text)
    ns = MANIFEST_NAMESPACES
    if root.tag != f"{{{ns['asm1']}}}assembly":
        raise ValueError(f"not an application manifest (root {root.tag})")

    def value(path):
        element = root.find(path, ns)
        return None if element is None else (element.text or "").strip()

    level = root.find("asm3:trustInfo/asm3:security/asm3:requestedPrivileges/"
                      "asm3:requestedExecutionLevel", ns)
    settings = "asm3:application/asm3:windowsSettings/"
    return {
        "execution_level": None if level is None else level.get("level"),
        "supported_os": [e.get("Id", "").lower() for e in root.findall(
            "compat:compatibility/compat:application/compat:supportedOS", ns)],
        "dpi_aware": value(settings + "ws2005:dpiAware"),
        "dpi_awareness": value(settings + "ws2016:dpiAwareness"),
        "gdi_scaling": value(settings + "ws2017:gdiScaling"),
        "dependencies": [(e.get("name"), e.get("version")) for e in root.findall(
            "asm1:dependency/asm1:dependentAssembly/asm1:assemblyIdentity", ns)],
    }
