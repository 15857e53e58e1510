"""The release's own update package, assembled from this build tree as
scripts/package.sh does it and signed with the tree's test key, installed by
update.exe under Wine over an older installation: the way a customer's PC
receives a release.

The installation's updater is `update_keyed` (the updater with the test key
built in), so the package is installed only because its signature verifies.
A second case installs a package whose names are not ASCII (UTF-8 flag set
by the release script) and checks the names on disk."""
import shutil
import sys
import tempfile
import time
import unittest
from pathlib import Path

import harness as h

sys.path.insert(0, str(h.ROOT / "scripts"))
import codesign  # noqa: E402
import release  # noqa: E402

VERSION_PATH = "/client2.0/update/newversion.aspx"
OLD_VERSION = "2014000001"
SIGNPKG = h.BUILD / "host" / "signpkg"
TEST_KEY = h.BUILD / "keys" / "test-update.key"
# Not in the release; present before the update and left alone by it.
CUSTOMER_FILE = "Tarvo-data/history.dat"


def ini_value(path, section, key):
    raw = path.read_bytes()
    if raw[:2] == b"\xff\xfe":
        text = raw[2:].decode("utf-16-le")
    else:
        text = raw.decode("utf-8-sig")
    current = None
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("["):
            current = line.strip("[]")
        elif current == section and line.startswith(key + "="):
            return line.split("=", 1)[1]
    return None


class ReleaseInstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        h.ensure_environment()
        cls.driver = h.UiDriver()
        cls.tmp = Path(tempfile.mkdtemp(prefix="norvix-release-install-"))
        arch = "x86" if "x86" in h.BUILD.name else "x64"
        cert, cert_key, _ = codesign.make_test_certificate(h.BUILD / "keys")
        cls.package, cls.digest, cls.signature = release.assemble(
            h.BUILD, cls.tmp / "dist", arch, SIGNPKG, TEST_KEY, cert, cert_key)
        cls.folder = cls.tmp / "dist" / arch
        cls.version, cls.main_version = release.read_version()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def update_from(self, name, package, signature):
        """An older installation (the stand-in host as Tarvo.exe, the keyed
        updater, an old tester) updated from `package`; returns the
        installation and the host's start records."""
        install = h.Installation(name, programs=("HOSTSTUB",))
        shutil.copy2(h.exe("UPDATE_KEYED"), install.path("update.exe"))
        install.path("TarvoTest.exe").write_bytes(b"MZ an older tester\r\n")
        install.path(CUSTOMER_FILE).parent.mkdir()
        install.path(CUSTOMER_FILE).write_bytes(b"kept\r\n")
        scenario = {"update": {
            "version": {"VER": self.main_version, "SHA256": "auto", "SIGNATURE": signature},
            "packages": {"main.zip": {"file": str(package)}},
        }}
        server = h.RefServer(install.dir.parent / "refserver", scenario, services="update")
        self.addCleanup(server.close)
        install.write_ini("JOVClient.ini", {
            "CLIENT_BASE": {"LOCAL_MAIN_VERSION": OLD_VERSION},
            "CLIENT_UPDATE": {"SERVER_URL": f"http://127.0.0.1:{server.port}{VERSION_PATH}"
                                            "?mv=[APPVER]&lan=[LAN]&cid=[CID]"},
        })
        proc = h.Proc(install.path("update.exe"))
        self.addCleanup(proc.close)
        self.assertEqual(proc.wait(60), 0, "update.exe did not end cleanly")

        def starts():
            return [r for r in install.read_jsonl("hoststub-record.jsonl")
                    if r.get("event") == "start"]
        found = h.wait_until(starts, 15) or []
        time.sleep(1.0)
        if found:
            self.driver.command("close", h.HOST_TITLE)
        paths = [r["path"] for r in server.records()]
        self.assertIn("/client2.0/update/packages/main.zip", paths)
        return install, found

    def test_the_signed_release_package_replaces_an_older_installation(self):
        install, starts = self.update_from("release_install", self.package, self.signature)
        self.assertEqual([s["args"] for s in starts], [["Jovanta"]])
        # Every shipped file is now the release's, byte for byte.
        for path in sorted(p for p in self.folder.rglob("*") if p.is_file()):
            rel = path.relative_to(self.folder).as_posix()
            with self.subTest(rel):
                self.assertEqual(install.path(rel).read_bytes(), path.read_bytes())
        # The replaced files were kept aside; the customer's own file stays.
        self.assertTrue(install.path("TarvoTest.exe.old").exists())
        self.assertEqual(install.path(CUSTOMER_FILE).read_bytes(), b"kept\r\n")
        # The release's profile carries its version, so the next start finds
        # nothing newer.
        self.assertEqual(ini_value(install.path("JOVClient.ini"), "CLIENT_BASE",
                                   "LOCAL_MAIN_VERSION"), self.main_version)
        self.assertFalse(install.path("update.zip").exists())

    def test_names_that_are_not_ascii_arrive_as_written(self):
        folder = self.tmp / "wide"
        shutil.copytree(self.folder, folder, dirs_exist_ok=True)
        names = {"皮肤/说明.txt": "皮肤说明\r\n", "帮助 文档.txt": "帮助\r\n"}
        for rel, text in names.items():
            (folder / rel).parent.mkdir(parents=True, exist_ok=True)
            (folder / rel).write_text(text, "utf-8")
        package = self.tmp / "wide.zip"
        release.write_package(folder, package)
        signature = release.sign(SIGNPKG, TEST_KEY, package)
        install, starts = self.update_from("release_install_wide", package, signature)
        self.assertEqual([s["args"] for s in starts], [["Jovanta"]])
        for rel, text in names.items():
            with self.subTest(rel):
                self.assertEqual(install.path(rel).read_bytes().decode("utf-8"), text)


if __name__ == "__main__":
    unittest.main()
