"""The release of a Windows build tree, assembled as scripts/package.sh does
it (with the build's test key and test code-signing certificate): the
installation folder's files, their architecture and version, their
application manifests and Authenticode signatures, the debug information
split off and linked, the update package's entries, digest and signature."""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "scripts"))
import codesign  # noqa: E402
import pe  # noqa: E402
import release  # noqa: E402

BUILD = Path(os.environ["NORVIX_WINDOWS_BUILD"])
ARCH = os.environ["NORVIX_ARCH"]
SIGNPKG = BUILD / "host" / "signpkg"
TEST_KEY = BUILD / "keys" / "test-update.key"
TEST_PUBLIC = BUILD / "keys" / "test-update.pub"

SHIPPED = ["JOVClient.ini", "JOVFast.dll", "Skin_Fast.dll", "TarvoTest.exe", "flash.png",
           "update.exe"]
PROGRAMS = ["TarvoTest.exe", "update.exe"]
SIGNED = ["JOVFast.dll", "TarvoTest.exe", "update.exe"]

# What every program's manifest declares: run as the user who started it;
# Windows 7, 8, 8.1 and 10/11 supported; DPI-unaware with GDI scaling;
# Common Controls 6.
MANIFEST = {
    "execution_level": "asInvoker",
    "supported_os": ["{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                     "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                     "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
                     "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"],
    "dpi_aware": "false",
    "dpi_awareness": "unaware",
    "gdi_scaling": "true",
    "dependencies": [("Microsoft.Windows.Common-Controls", "6.0.0.0")],
}


def verify(package, signature):
    public = TEST_PUBLIC.read_text().strip()
    return subprocess.run([str(SIGNPKG), "verify", public, str(package), signature],
                          capture_output=True).returncode == 0


class ReleaseTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = Path(tempfile.mkdtemp(prefix=f"norvix-release-{ARCH}-"))
        cls.out = cls.tmp / "dist"
        cls.cert, cls.cert_key, cls.ca = codesign.make_test_certificate(BUILD / "keys")
        cls.package, cls.digest, cls.signature = release.assemble(
            BUILD, cls.out, ARCH, SIGNPKG, TEST_KEY, cls.cert, cls.cert_key)
        cls.folder = cls.out / ARCH
        cls.version, cls.main_version = release.read_version()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def test_installation_folder_holds_the_shipped_files(self):
        self.assertEqual(sorted(p.name for p in self.folder.iterdir()), SHIPPED)

    def test_programs_are_of_the_architecture_without_debug_information(self):
        for name in PROGRAMS:
            with self.subTest(name):
                program = pe.PeFile(self.folder / name)
                self.assertEqual(program.architecture, ARCH)
                self.assertFalse(program.is_dll)
                self.assertEqual([s for s in program.section_names() if s.startswith(".debug")],
                                 [])
                built = (BUILD / {"TarvoTest.exe": "tester", "update.exe": "updater"}[name] /
                         name).stat().st_size
                self.assertLess((self.folder / name).stat().st_size, built / 3)

    def test_plugin_is_a_stripped_library_beside_its_skin_archive(self):
        plugin = pe.PeFile(self.folder / "JOVFast.dll")
        self.assertEqual(plugin.architecture, ARCH)
        self.assertTrue(plugin.is_dll)
        self.assertEqual([s for s in plugin.section_names() if s.startswith(".debug")], [])
        self.assertEqual(plugin.debug_link(), "JOVFast.dll.debug")
        with zipfile.ZipFile(self.folder / "Skin_Fast.dll") as skin:
            self.assertIn("Skin_Fast/newui.xml", skin.namelist())

    def test_debug_information_is_beside_the_release_and_linked(self):
        for name in PROGRAMS:
            with self.subTest(name):
                link = pe.PeFile(self.folder / name).debug_link()
                self.assertEqual(link, name + ".debug")
                debug = pe.PeFile(self.out / f"{ARCH}-debug" / link)
                self.assertIn(".debug_info", debug.section_names())
                self.assertEqual(debug.architecture, ARCH)

    def test_every_program_embeds_the_manifest(self):
        for name in PROGRAMS:
            with self.subTest(name):
                text = pe.PeFile(self.folder / name).manifest()
                self.assertIsNotNone(text, f"{name} embeds no manifest")
                self.assertEqual(pe.manifest_settings(text), MANIFEST)

    def test_a_program_without_manifest_is_refused(self):
        folder = self.tmp / "unmanifested"
        folder.mkdir()
        shutil.copy2(self.folder / "update.exe", folder / "update.exe")
        # The manifest's resource type renumbered: the program keeps every
        # other resource but no longer has a manifest.
        program = pe.PeFile(folder / "update.exe")
        table = program._offset(program.resource_rva)
        named, numbered = struct.unpack_from("<HH", program.data, table + 12)
        data = bytearray(program.data)
        for i in range(named + numbered):
            entry = table + 16 + 8 * i
            if struct.unpack_from("<I", data, entry)[0] == pe.RT_MANIFEST:
                struct.pack_into("<I", data, entry, 0x7FFF)
        (folder / "update.exe").write_bytes(data)
        self.assertIsNone(pe.PeFile(folder / "update.exe").manifest())
        self.assertIsNotNone(pe.PeFile(folder / "update.exe").fixed_version())
        with self.assertRaisesRegex(SystemExit, "update.exe embeds no application manifest"):
            release.check_manifests(folder)
        release.check_manifests(self.folder)

    def test_programs_are_signed_and_still_the_stripped_ones(self):
        for name in SIGNED:
            with self.subTest(name):
                path = self.folder / name
                verified, report = codesign.verify(path, self.ca)
                self.assertTrue(verified, report)
                self.assertIn("Norvix TEST (not for customers)", report)
                program = pe.PeFile(path)
                self.assertEqual([s for s in program.section_names() if s.startswith(".debug")],
                                 [])
                self.assertEqual(program.debug_link(), name + ".debug")
                debug = (self.out / f"{ARCH}-debug" / (name + ".debug")).read_bytes()
                self.assertEqual(program.debug_link_crc(), zlib.crc32(debug))

    def test_a_signature_fails_for_another_authority_or_an_altered_program(self):
        altered = self.tmp / "altered.exe"
        data = bytearray((self.folder / "update.exe").read_bytes())
        _, _, _, raw_size, raw_ptr = pe.PeFile(self.folder / "update.exe").sections[0]
        data[raw_ptr + raw_size // 2] ^= 0xFF
        altered.write_bytes(data)
        other_ca = codesign.make_test_certificate(self.tmp / "other-keys")[2]
        for name, path, ca in [("other authority", self.folder / "update.exe", other_ca),
                               ("altered program", altered, self.ca)]:
            with self.subTest(name):
                verified, report = codesign.verify(path, ca)
                self.assertFalse(verified, report)

    def test_every_program_carries_the_one_version(self):
        for name in PROGRAMS:
            with self.subTest(name):
                self.assertEqual(pe.PeFile(self.folder / name).fixed_version(),
                                 (self.version, self.version))

    def test_sample_profile_announces_the_release_and_is_commented(self):
        raw = (self.folder / "JOVClient.ini").read_bytes()
        self.assertTrue(raw.isascii())
        self.assertNotIn(b"\n", raw.replace(b"\r\n", b""))
        text = raw.decode("ascii")
        self.assertIn(f"\r\nLOCAL_MAIN_VERSION={self.main_version}\r\n", text)
        self.assertRegex(text, r"\[CLIENT_UPDATE\]\r\n(;[^\r]*\r\n)*SERVER_URL=http://")
        self.assertGreater(len(re.findall(r"^;", text, re.M)), 5)

    def test_package_holds_the_folder_with_its_digest_and_signature(self):
        self.assertEqual(self.package.name,
                         f"Norvix-{self.version}-{self.main_version}-{ARCH}.zip")
        with zipfile.ZipFile(self.package) as archive:
            self.assertIsNone(archive.testzip())
            self.assertEqual(sorted(archive.namelist()), SHIPPED)
            for name in SHIPPED:
                self.assertEqual(archive.read(name), (self.folder / name).read_bytes(), name)
        self.assertEqual(release.sha256_of(self.package), self.digest)
        self.assertEqual(self.package.with_name(self.package.name + ".sha256").read_text(),
                         self.digest + "\n")
        self.assertEqual(self.package.with_name(self.package.name + ".sig").read_text(),
                         self.signature + "\n")
        self.assertRegex(self.signature, r"^[0-9a-f]{128}$")
        self.assertTrue(verify(self.package, self.signature))

    def test_names_that_are_not_ascii_carry_the_utf8_flag(self):
        folder = self.tmp / "names"
        for rel in ["readme.txt", "文档/说明.txt"]:
            (folder / rel).parent.mkdir(parents=True, exist_ok=True)
            (folder / rel).write_text(rel)
        package = self.tmp / "names.zip"
        release.write_package(folder, package)
        with zipfile.ZipFile(package) as archive:
            flags = {i.filename: i.flag_bits & 0x800 for i in archive.infolist()}
        self.assertEqual(flags, {"readme.txt": 0, "文档/说明.txt": 0x800})
        # The name's bytes in the central directory are UTF-8.
        self.assertIn("文档/说明.txt".encode("utf-8"), package.read_bytes())

    def test_a_program_of_the_other_architecture_is_refused(self):
        other = {"x86": "x64", "x64": "x86"}[ARCH]
        folder = self.tmp / "mixed"
        folder.mkdir()
        shutil.copy2(BUILD / "updater" / "update.exe", folder / "update.exe")
        with self.assertRaisesRegex(SystemExit, f"update.exe is a {ARCH} program, not {other}"):
            release.split_debug_info(folder, self.tmp / "mixed-debug", other)


if __name__ == "__main__":
    unittest.main()
