"""update.exe under Wine against the reference update service: the version
check, the download, the installation over a real installation directory and
the start of the host (the stand-in Tarvo.exe records its command line).

Every run writes its status lines to a file through the environment variable
NORVIX_UPDATER_STATUS_LOG, so the texts of the splash can be checked even
where they change faster than a window can be read."""
import copy
import json
import os
import struct
import subprocess
import sys
import unittest
from pathlib import Path

import harness as h

sys.path.insert(0, str(h.ROOT / "tools" / "refserver"))
sys.path.insert(0, str(h.ROOT / "tools" / "art"))
from make_updater_skin import decode_png  # noqa: E402
from refserver import packages  # noqa: E402

SCENARIOS = h.ROOT / "tools" / "refserver" / "scenarios"
VERSION_PATH = "/client2.0/update/newversion.aspx"
PACKAGE_PATH = "/client2.0/update/packages/main.zip"

CHECKING = "检查新版本"
FOUND = "发现新的版本，正在更新......"
DOWNLOADING = "正在下载... ..."
APPLYING = "正在应用更新... ..."
LAUNCHING = "正在启动......"
# The log line of a package refused for its signature.
SIGNATURE_REJECTED = "install: signature rejected"

SIGNPKG = Path(os.environ.get("NORVIX_SIGNPKG") or h.BUILD / "host" / "signpkg")
# The key pair whose public half update_keyed carries.
TEST_KEY = h.BUILD / "keys" / "test-update.key"

# What every installation holds before the updater runs.
INSTALLED = {
    "bin/a.dll": "old library a\r\n",
    "bin/b.dll": "old library b\r\n",
    "data/version.txt": "2014000001\r\n",
}
# Files of the run itself, not of the installation.
NOT_INSTALLATION = {"JOVClient.ini", "hoststub-record.jsonl", "update.exe", "Tarvo.exe",
                    "locked.ready"}


def scenario(name, **version):
    """A scenario file, with keys of its version reply replaced."""
    data = json.loads((SCENARIOS / f"update-{name}.json").read_text("utf-8"))
    data.setdefault("update", {}).setdefault("version", {}).update(version)
    return data


def with_packages(base, **packages_):
    data = copy.deepcopy(base)
    data["update"].setdefault("packages", {}).update(packages_)
    return data


def snapshot(directory):
    """relative path -> bytes of every file of the installation."""
    files = {}
    for path in sorted(directory.rglob("*")):
        rel = path.relative_to(directory).as_posix()
        if rel.startswith("UPDATETEMP/") or rel in NOT_INSTALLATION or not path.is_file():
            continue
        files[rel] = path.read_bytes()
    return files


def read_ini(path):
    raw = path.read_bytes()
    text = raw[2:].decode("utf-16-le") if raw[:2] == b"\xff\xfe" else raw.decode("latin-1")
    return text


def exact_size_package(size, directory):
    """A ZIP file of exactly `size` bytes (one stored entry), written to
    `directory`; returns its path."""
    data_size = size
    for _ in range(5):
        archive = packages.build_zip([("blob.bin", packages.pattern(data_size))],
                                     compression="stored")
        if len(archive) == size:
            break
        data_size -= len(archive) - size
    assert len(archive) == size, len(archive)
    path = Path(directory) / "exact.zip"
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(archive)
    return path


def signpkg(*args):
    return subprocess.run([str(SIGNPKG), *map(str, args)], check=True, capture_output=True,
                          text=True, timeout=60).stdout.strip()


def signed_scenario(package, signature, **version):
    """The default reply naming `package` (a file), with SIGNATURE
    `signature` (None: no attribute)."""
    return with_packages(scenario("default", SIGNATURE=signature, **version),
                         **{"main.zip": {"file": str(package)}})


def lock_file(relative):
    """A preparation that holds an installed file open without sharing while
    the updater installs."""
    def prepare(test, install):
        ready = install.path("locked.ready")
        locker = h.Proc(h.exe("FILELOCKER"),
                        [h.win_path(install.path(relative)), h.win_path(ready), "30000"])
        test.addCleanup(locker.close)
        test.assertTrue(h.wait_until(ready.exists, 20), "the file locker did not start")
    return prepare


def block_staging_file(name):
    """A preparation that puts a directory where the unpacked file must be
    written, so that writing it fails."""
    def prepare(test, install):
        (install.dir / "UPDATETEMP" / name).mkdir(parents=True)
    return prepare


def block_package_folder(name):
    """A preparation that puts a file where the package's folder must be
    made, so that the download cannot write the package."""
    def prepare(test, install):
        install.path(name).write_bytes(b"in the way\r\n")
    return prepare


def make_read_only(*relatives):
    """A preparation that marks installed files read-only (Wine reads a file
    without write permission as FILE_ATTRIBUTE_READONLY); a relative path
    ending in ".old" is created first, as an earlier update left it."""
    def prepare(test, install):
        for rel in relatives:
            path = install.path(rel)
            if rel.endswith(".old"):
                path.write_bytes(b"left by an earlier update\r\n")
            path.chmod(0o444)
    return prepare


def staged_files(install):
    staging = install.path("UPDATETEMP")
    return sorted(p.relative_to(staging).as_posix() for p in staging.rglob("*")
                  if p.is_file()) if staging.exists() else []


def ini_sections(text):
    return [line.strip() for line in text.splitlines() if line.strip().startswith("[")]


class Run:
    def __init__(self, install, code, starts, status, requests, before, port):
        self.install, self.code, self.starts = install, code, starts
        self.status, self.requests, self.before, self.port = status, requests, before, port

    def paths(self):
        return [r["path"] for r in self.requests]


class UpdaterTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        h.ensure_environment()
        cls.driver = h.UiDriver()

    def run_updater(self, name, scenario_, ini=None, prepare=None, env=None, during=None,
                    expect_host=True, updater="UPDATE"):
        install = h.Installation("updater_" + name, programs=(updater, "HOSTSTUB"))
        for rel, text in INSTALLED.items():
            install.path(rel).parent.mkdir(parents=True, exist_ok=True)
            install.path(rel).write_bytes(text.encode())
        server = h.RefServer(install.dir.parent / "refserver", scenario_, services="update")
        self.addCleanup(server.close)
        origin = f"http://127.0.0.1:{server.port}"
        url = f"{origin}{VERSION_PATH}?mv=[APPVER]&lan=[LAN]&cid=[CID]"
        sections = {"CLIENT_UPDATE": {"SERVER_URL": url}}
        for section, values in (ini or {}).items():
            sections.setdefault(section, {}).update(
                {k: v.format(origin=origin) for k, v in values.items()})
        install.write_ini("JOVClient.ini", sections)
        if prepare:
            prepare(self, install)
        before = snapshot(install.dir)
        status_file = install.dir.parent / "status.txt"
        if status_file.exists():
            status_file.unlink()
        proc = h.Proc(install.path("update.exe"),
                      env={"NORVIX_UPDATER_STATUS_LOG": h.win_path(status_file), **(env or {})})
        self.addCleanup(proc.close)
        if during:
            during(self, install)
        code = proc.wait(60)
        self.assertIsNotNone(code, "update.exe did not end")

        def starts():
            return [r for r in install.read_jsonl("hoststub-record.jsonl")
                    if r.get("event") == "start"]
        if expect_host:
            h.wait_until(starts, 15)
        # update.exe has ended: every host it started runs by now (a second
        # start included). Waiting until each has recorded its start, within
        # the time a second start was given before, sees them all.
        h.wait_until(lambda: len(starts()) >= len(h.windows_processes(install.path("Tarvo.exe"))),
                     1.5)
        found = starts()
        if found:
            self.driver.command("close", h.HOST_TITLE)
            h.wait_until(lambda: any(r.get("event") == "exit" for r in
                                     install.read_jsonl("hoststub-record.jsonl")), 10)
        status = (status_file.read_text("utf-8").splitlines() if status_file.exists() else [])
        return Run(install, code, found, status, server.records(), before, server.port)

    def assert_host(self, run, args):
        self.assertEqual(len(run.starts), 1, run.starts)
        self.assertEqual(run.starts[0]["args"], args)
        self.assertEqual(run.code, 0)

    def assert_untouched(self, run):
        self.assertEqual(snapshot(run.install.dir), run.before)
        self.assertFalse(any(p.name.endswith(".old") for p in run.install.dir.rglob("*")))

    def assert_nothing_outside(self, run, names):
        prefix_c = Path(os.environ["WINEPREFIX"]) / "drive_c"
        places = [run.install.dir.parent, run.install.dir.parent.parent, prefix_c, Path("/")]
        for place in places:
            for name in names:
                self.assertFalse((place / name).exists(), place / name)
        self.assertEqual(sorted(p.name for p in run.install.dir.parent.iterdir()),
                         ["install", "refserver", "status.txt"])

    # --- version check ---------------------------------------------------

    def test_version_replies(self):
        """Cases that differ only in the reply: no update, host without argument."""
        cases = [
            # name, scenario, local version, stored SERVER_URL afterwards ({origin} filled)
            ("equal", scenario("equal"), "2014000001",
             "{origin}/client2.0/update/newversion.aspx?mv=[APPVER]&lan=[LAN]&cid=[CID]"),
            ("letters", scenario("letters"), "2014000001",
             "{origin}/client2.0/update/newversion.aspx?mv=[APPVER]&lan=[LAN]&cid=[CID]"),
            ("server_no_url", scenario("server-no-url"), "2014000001", ""),
            ("no_server", scenario("no-server"), "2014000001",
             "{origin}/client2.0/update/newversion.aspx?mv=[APPVER]&lan=[LAN]&cid=[CID]&src=ini"),
            ("malformed", scenario("malformed"), "2014000001", None),
            ("status_404", scenario("404"), "2014000001", None),
            ("older", scenario("default"), "2014000003",
             "{origin}/client2.0/update/newversion.aspx?mv=[APPVER]&lan=[LAN]&cid=[CID]"),
        ]
        for name, scen, local, stored in cases:
            with self.subTest(name):
                run = self.run_updater(
                    "reply_" + name, scen,
                    ini={"CLIENT_BASE": {"LOCAL_MAIN_VERSION": local},
                         "CLIENT_UPDATE": {"SERVER_URL": "{origin}" + VERSION_PATH +
                                           "?mv=[APPVER]&lan=[LAN]&cid=[CID]&src=ini"}})
                self.assert_host(run, [])
                self.assertEqual(run.paths(), [VERSION_PATH])
                self.assertEqual(run.requests[0]["raw_query"],
                                 f"mv={local}&lan=[LAN]&cid=[CID]&src=ini")
                self.assert_untouched(run)
                self.assertEqual(run.status[0], CHECKING)
                self.assertNotIn(FOUND, run.status)
                ini = read_ini(run.install.path("JOVClient.ini"))
                if stored is not None:
                    expected = stored.format(origin=f"http://127.0.0.1:{run.port}")
                    self.assertIn(f"SERVER_URL={expected}\r\n", ini)
                else:
                    self.assertIn("&src=ini", ini)  # not rewritten

    def test_huge_reply_values_install_nothing(self):
        # VER reads as the newer 2014000002 (digits up to the padding); the
        # 65536-character package URL cannot be requested.
        run = self.run_updater("reply_huge", scenario("huge"))
        self.assert_host(run, [])
        self.assertEqual(run.paths(), [VERSION_PATH])
        self.assertIn(FOUND, run.status)
        self.assert_untouched(run)
        self.assert_nothing_outside(run, ["update.zip"])

    def test_equal_version_waits_three_seconds_before_starting_the_host(self):
        run = self.run_updater("equal_wait", scenario("equal"))
        self.assert_host(run, [])
        # The reply comes at once; the launch is retried on the 500 ms timer
        # until the splash has been shown for 3 s.
        self.assertEqual(run.status[0], CHECKING)
        self.assertGreaterEqual(run.status.count(LAUNCHING), 3, run.status)
        self.assertEqual(set(run.status[1:]), {LAUNCHING})

    def test_every_appver_is_replaced_and_lan_cid_stay(self):
        run = self.run_updater("appver_twice", scenario("equal"), ini={
            "CLIENT_BASE": {"LOCAL_MAIN_VERSION": "2014000001"},
            "CLIENT_UPDATE": {"SERVER_URL": "{origin}" + VERSION_PATH +
                              "?mv=[APPVER]&again=[APPVER]&lan=[LAN]&cid=[CID]"}})
        self.assert_host(run, [])
        self.assertEqual(run.requests[0]["raw_query"],
                         "mv=2014000001&again=2014000001&lan=[LAN]&cid=[CID]")

    def test_check_time_out_starts_the_host_and_ignores_the_late_reply(self):
        # The reply names a newer version but comes after 6 s.
        run = self.run_updater("timeout", scenario("slow", delay_ms=6000))
        self.assert_host(run, [])
        self.assertEqual(run.paths(), [VERSION_PATH])
        self.assertNotIn(FOUND, run.status)
        self.assertIn(LAUNCHING, run.status)
        self.assert_untouched(run)

    # --- download and installation --------------------------------------

    def test_packages(self):
        """Cases that differ only in the package, the reply's PATH and what
        the installation holds beforehand."""
        default = scenario("default")
        cases = [
            # name, scenario, preparation, host args, files afterwards (None: untouched)
            ("newer", default, None, ["Jovanta"], {
                "update-note.txt": "Norvix client update\r\n",
                "data/version.txt": "2014000002\r\n",
                "data/version.txt.old": "2014000001\r\n",
                "bin/a.dll": INSTALLED["bin/a.dll"]}),
            ("app_path_subdirectory",
             scenario("default", PATH="[APP_PATH]pkg\\new\\update.zip"), None, ["Jovanta"],
             {"data/version.txt": "2014000002\r\n"}),
            ("new_file_only", with_packages(default, **{"main.zip": {"entries": [
                {"name": "plugins/new.dll", "text": "brand new\r\n"}]}}), None, ["Jovanta"],
             {"plugins/new.dll": "brand new\r\n", "bin/a.dll": INSTALLED["bin/a.dll"]}),
            ("corrupt_entry", scenario("package-corrupt"), None, [], None),
            ("not_zip", scenario("package-not-zip"), None, [], None),
            ("truncated", scenario("package-truncated"), None, [], None),
            ("package_404", scenario("package-404"), None, [], None),
            ("sha256_match", scenario("sha256"), None, ["Jovanta"],
             {"data/version.txt": "2014000002\r\n"}),
            ("sha256_mismatch", scenario("sha256-wrong"), None, [], None),
            ("sha256_malformed", scenario("default", SHA256="12ab"), None, [], None),
            ("locked_target", with_packages(default, **{"main.zip": {"entries": [
                {"name": "bin/a.dll", "text": "new a\r\n"},
                {"name": "bin/b.dll", "text": "new b\r\n"},
                {"name": "data/version.txt", "text": "2014000002\r\n"}]}}),
             lock_file("bin/b.dll"), [], None),
            ("failing_write", default, block_staging_file("update-note.txt"), [], None),
            # Together with failing_write and locked_target: whichever write
            # into the installation fails, the host starts without argument.
            ("package_cannot_be_written", scenario("default", PATH="[APP_PATH]pkg\\update.zip"),
             block_package_folder("pkg"), [], None),
            ("package_path_outside", scenario("default", PATH="[APP_PATH]..\\outside.zip"),
             None, [], None),
            ("package_path_is_directory", scenario("default", PATH="[APP_PATH]bin"), None, [],
             None),
        ]
        for name, scen, prepare, args, files in cases:
            with self.subTest(name):
                run = self.run_updater("package_" + name, scen, prepare=prepare)
                self.assert_host(run, args)
                self.assertEqual(run.status[:2], [CHECKING, FOUND])
                if files is None:
                    self.assert_untouched(run)
                else:
                    after = snapshot(run.install.dir)
                    for rel, text in files.items():
                        self.assertEqual(after.get(rel), text.encode(), rel)
                self.assertFalse(run.install.path("update.zip").exists())
                self.assertFalse((run.install.dir.parent / "outside.zip").exists())
                if name == "app_path_subdirectory":
                    self.assertTrue(run.install.path("pkg/new").is_dir())
                    self.assertFalse(run.install.path("pkg/new/update.zip").exists())
                # A path that is no new file inside the installation is
                # refused before anything is downloaded.
                if name in ("package_path_outside", "package_path_is_directory"):
                    self.assertEqual(run.paths(), [VERSION_PATH])
                else:
                    self.assertEqual(run.paths(), [VERSION_PATH, PACKAGE_PATH])

    def test_signatures(self):
        """update_keyed carries the tree's test key and installs only packages
        signed with it; update, with no key built in, does not look at the
        signature."""
        data = h.ARTIFACTS / "updater_signature_data"
        if data.exists():
            for old in data.iterdir():
                old.unlink()
        data.mkdir(parents=True, exist_ok=True)
        package = data / "main.zip"
        package.write_bytes(packages.build_zip([
            ("update-note.txt", "Norvix client update\r\n"),
            ("data/version.txt", "2014000002\r\n")]))
        good = signpkg("sign", TEST_KEY, package)
        other_key = data / "other.key"
        signpkg("keygen", other_key, data / "other.pub")
        by_other = signpkg("sign", other_key, package)
        # One byte of the first entry's modification time: the archive stays
        # sound, only the signature tells it from the signed one.
        changed = data / "changed.zip"
        raw = bytearray(package.read_bytes())
        raw[10] ^= 0x01
        changed.write_bytes(bytes(raw))
        self.assertNotEqual(signpkg("sign", TEST_KEY, changed), good)

        installed = {"data/version.txt": "2014000002\r\n",
                     "data/version.txt.old": "2014000001\r\n"}
        cases = [
            # name, updater, scenario, installed files (None: refused, untouched)
            ("valid", "UPDATE_KEYED", signed_scenario(package, good), installed),
            ("valid_upper_case_with_sha256", "UPDATE_KEYED",
             signed_scenario(package, good.upper(), SHA256="auto"), installed),
            ("missing", "UPDATE_KEYED", signed_scenario(package, None), None),
            ("wrong_key", "UPDATE_KEYED", signed_scenario(package, by_other), None),
            ("one_byte_changed", "UPDATE_KEYED", signed_scenario(changed, good), None),
            ("malformed_short", "UPDATE_KEYED", signed_scenario(package, good[:126]), None),
            ("malformed_not_hex", "UPDATE_KEYED",
             signed_scenario(package, "x" + good[1:]), None),
            ("signed_sha256_wrong", "UPDATE_KEYED",
             signed_scenario(package, good, SHA256="0123456789abcdef" * 4), None),
            # No key built in: unsigned and changed packages install as before.
            ("no_key_unsigned", "UPDATE", signed_scenario(package, None), installed),
            ("no_key_changed", "UPDATE", signed_scenario(changed, good), installed),
        ]
        for name, updater, scen, files in cases:
            with self.subTest(name):
                run = self.run_updater("signature_" + name, scen, updater=updater)
                self.assertEqual(run.paths(), [VERSION_PATH, PACKAGE_PATH])
                self.assertEqual(run.status[:2], [CHECKING, FOUND])
                self.assertFalse(run.install.path("update.zip").exists())
                if files is None:
                    self.assert_host(run, [])
                    self.assert_untouched(run)
                    self.assertEqual(staged_files(run.install), [])
                    if name == "signed_sha256_wrong":
                        self.assertIn("install: SHA-256 mismatch", run.status)
                    else:
                        self.assertIn(SIGNATURE_REJECTED, run.status)
                else:
                    self.assert_host(run, ["Jovanta"])
                    after = snapshot(run.install.dir)
                    for rel, text in files.items():
                        self.assertEqual(after.get(rel), text.encode(), rel)
                    self.assertFalse([s for s in run.status if s.startswith("install:")])

    def test_hostile_replies_and_packages(self):
        """What a hostile or broken server can send, and what the updater
        does with it: the outcome, and the installation untouched where it
        must be."""
        stored_url = "{origin}" + VERSION_PATH + "?mv=[APPVER]&lan=[LAN]&cid=[CID]&src=ini"
        ini = {"CLIENT_UPDATE": {"SERVER_URL": stored_url}}

        def profile_intact(test, run):
            text = read_ini(run.install.path("JOVClient.ini"))
            test.assertNotIn("SPEEDTEST_URL", text)
            test.assertEqual(ini_sections(text), ["[CLIENT_UPDATE]"])
            test.assertIn("\r\nSERVER_URL=http://127.0.0.1:", text)

        def url_kept(test, run):
            profile_intact(test, run)
            test.assertIn("&src=ini\r\n", read_ini(run.install.path("JOVClient.ini")))

        def host_intact(test, run):
            test.assertEqual(run.install.path("Tarvo.exe").read_bytes(),
                             h.exe("HOSTSTUB").read_bytes())
            profile_intact(test, run)

        def nothing_staged(test, run):
            test.assertEqual(staged_files(run.install), [])

        def replaced_and_writable(test, run):
            after = snapshot(run.install.dir)
            test.assertEqual(after["bin/a.dll"], b"new library, version 2014000002\r\n")
            test.assertEqual(after["bin/a.dll.old"], INSTALLED["bin/a.dll"].encode())
            test.assertEqual(after["data/version.txt"], b"2014000002\r\n")
            for rel in ("bin/a.dll", "data/version.txt", "bin/a.dll.old"):
                test.assertTrue(run.install.path(rel).stat().st_mode & 0o200, rel)

        only_version = [VERSION_PATH]
        both = [VERSION_PATH, PACKAGE_PATH]
        cases = [
            # name, scenario, preparation, host args, requests, untouched, check
            ("server_url_crlf", scenario("server-url-crlf"), None, [], only_version, True,
             url_kept),
            ("package_named_host", scenario("default", PATH="[APP_PATH]Tarvo.exe"), None, [],
             only_version, True, host_intact),
            ("package_named_ini", scenario("default", PATH="[APP_PATH]JOVClient.ini"), None,
             [], only_version, True, profile_intact),
            ("unreadable_entry", scenario("package-bad-header"), None, [], both, True, None),
            ("read_only_over_read_only_old", scenario("package-readonly"),
             make_read_only("bin/a.dll", "bin/a.dll.old", "data/version.txt"), ["Jovanta"],
             both, False, replaced_and_writable),
            ("oversized_entry", scenario("package-oversized"), None, [], both, True,
             nothing_staged),
            ("device_name_entry", scenario("package-device-name"), None, [], both, True, None),
            ("reply_5mib", scenario("reply-5mib"), None, [], only_version, True, url_kept),
        ]
        for name, scen, prepare, args, requests, untouched, check in cases:
            with self.subTest(name):
                run = self.run_updater("hostile_" + name, scen, ini=ini, prepare=prepare)
                self.assert_host(run, args)
                self.assertEqual(run.paths(), requests)
                self.assertEqual(run.status[0], CHECKING)
                if untouched:
                    self.assert_untouched(run)
                self.assertFalse(run.install.path("update.zip").exists())
                if check:
                    check(self, run)

    def test_splash_keeps_painting_while_a_large_package_unpacks(self):
        size = 768 << 20
        line_y, line_x0, line_w = 265, 135, 330
        seen = {"during": []}

        def watch(test, install):
            status = install.dir.parent / "status.txt"
            big = install.path("UPDATETEMP/big.bin")
            test.assertTrue(h.wait_until(lambda: status.exists() and APPLYING in
                                         status.read_text("utf-8").splitlines(), 60))
            h.wait_until(lambda: big.exists() and big.stat().st_size > 0, 30)
            for i in range(6):
                before = big.stat().st_size if big.exists() else 0
                if not 0 < before < size:
                    break
                shot = install.dir.parent / f"applying-{i}.png"
                shot_code, _ = test.driver.run("screenshot", "--title", h.UPDATER_TITLE, "--out",
                                               h.win_path(shot), timeout=15)
                answer = test.driver.run("text", "--title", h.UPDATER_TITLE, "--name",
                                         "STATIC_MSG", "--timeout", 2000, timeout=15)
                after = big.stat().st_size if big.exists() else 0
                # Only what was seen while the entry was still being written counts.
                if before < after < size:
                    test.assertEqual(shot_code, 0)
                    width, _, rows = decode_png(shot.read_bytes())
                    bpp = len(rows[0]) // width
                    line = rows[line_y][line_x0 * bpp:(line_x0 + line_w) * bpp]
                    seen["during"].append((answer, line))

        run = self.run_updater("painting", with_packages(scenario("default"), **{
            "main.zip": {"entries": [{"name": "big.bin", "size": size}]}}), during=watch)
        try:
            self.assert_host(run, ["Jovanta"])
            self.assertEqual(run.install.path("big.bin").stat().st_size, size)
        finally:
            for leftover in (run.install.path("big.bin"), run.install.path("UPDATETEMP/big.bin")):
                if leftover.exists():
                    leftover.unlink()
        during = seen["during"]
        self.assertGreaterEqual(len(during), 2, "the extraction ended too soon to watch")
        # The window answered while unpacking, and its running line moved
        # between shots: the splash kept painting.
        self.assertEqual([answer for answer, _ in during], [(0, APPLYING)] * len(during))
        self.assertGreater(len({line for _, line in during}), 1)

    def test_replaced_files_keep_old_copies_even_of_the_running_updater(self):
        run = self.run_updater("old_copies", with_packages(scenario("default"), **{
            "main.zip": {"entries": [{"name": "bin/a.dll", "text": "new a\r\n"},
                                     {"name": "update.exe", "text": "next updater"}]}}))
        self.assert_host(run, ["Jovanta"])
        after = snapshot(run.install.dir)
        self.assertEqual(after["bin/a.dll"], b"new a\r\n")
        self.assertEqual(after["bin/a.dll.old"], INSTALLED["bin/a.dll"].encode())
        # The running executable was moved aside, not overwritten.
        self.assertEqual(run.install.path("update.exe").read_bytes(), b"next updater")
        self.assertEqual(after["update.exe.old"], h.exe("UPDATE").read_bytes())

    def test_hostile_entry_names_stay_inside_the_installation(self):
        cases = [
            ("traversal", "package-traversal", ["x.dll", "y.dll", "z.dll"]),
            ("absolute", "package-absolute", ["x.dll", "y.dll", "z.dll"]),
        ]
        for name, scen, names in cases:
            with self.subTest(name):
                run = self.run_updater("hostile_" + name, scenario(scen))
                self.assert_host(run, ["Jovanta"])
                self.assert_nothing_outside(run, names)
                after = snapshot(run.install.dir)
                self.assertEqual(after["good.txt"], b"installed\r\n")
                for n in names:
                    self.assertIn(n, after)

    def test_very_long_entry_names_install_whole_or_not_at_all(self):
        run = self.run_updater("long_names", scenario("package-long-name"))
        self.assertEqual(len(run.starts), 1, run.starts)
        if run.starts[0]["args"] == []:
            self.assert_untouched(run)
        else:
            self.assertEqual(snapshot(run.install.dir)["good.txt"], b"installed\r\n")
        self.assert_nothing_outside(run, ["good.txt"])

    def test_progress_texts(self):
        exact = exact_size_package(1048576, h.ARTIFACTS / "updater_progress_data")
        cases = [
            ("no_length", scenario("package-nolength"),
             lambda status: [s for s in status if s.startswith("正在下载")] and
             all(s == DOWNLOADING for s in status if s.startswith("正在下载"))),
            ("exact_mebibyte",
             with_packages(scenario("default"), **{"main.zip": {"file": str(exact)}}),
             lambda status: "正在下载 1.00MB / 1024.00KB 100.00%" in status and
             "正在下载 1023.00B / 1024.00KB 0.10%" in status),
        ]
        for name, scen, check in cases:
            with self.subTest(name):
                run = self.run_updater("progress_" + name, scen)
                self.assert_host(run, ["Jovanta"])
                self.assertTrue(check(run.status), run.status[:6] + run.status[-6:])
                self.assertIn(APPLYING, run.status)

    # --- window ---------------------------------------------------------

    def test_alt_f4_during_the_check_quits_without_starting_the_host(self):
        def press_alt_f4(test, install):
            test.assertTrue(test.driver.find(h.UPDATER_TITLE))
            shot = install.dir.parent / "checking.png"
            test.driver.screenshot(h.UPDATER_TITLE, shot)
            state = test.driver.run("text", "--title", h.UPDATER_TITLE, "--name", "STATIC_MSG")
            test.assertEqual(state, (0, CHECKING))
            test.assertTrue(test.driver.command("key", h.UPDATER_TITLE, "--vk", "115", "--alt"))
        run = self.run_updater("alt_f4", scenario("equal", delay_ms=10000), during=press_alt_f4,
                               expect_host=False)
        self.assertEqual(run.code, 0)
        self.assertEqual(run.starts, [])
        self.assert_untouched(run)

    def test_crash_writes_exception_dump_and_exits_with_the_exception_code(self):
        cases = [("access", 0xC0000005), ("0xE0001234", 0xE0001234)]
        for trigger, code in cases:
            with self.subTest(trigger):
                run = self.run_updater("crash_" + trigger.lower(), scenario("equal"),
                                       env={"NORVIX_UPDATER_TEST_CRASH": trigger},
                                       expect_host=False)
                # Wine hands the low byte of the exit code to Linux.
                self.assertEqual(run.code, code & 0xFF)
                self.assertEqual(run.starts, [])
                dump = run.install.path("Exception.dmp")
                self.assertTrue(dump.exists())
                header = dump.read_bytes()[:32]
                self.assertEqual(header[:4], b"MDMP")
                flags = struct.unpack_from("<Q", header, 24)[0]
                self.assertEqual(flags, 0x1A25)


if __name__ == "__main__":
    unittest.main()
