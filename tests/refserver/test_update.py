"""Tests of the update service and the package builders of tools/refserver
(talk to 127.0.0.1 only)."""

import base64
import hashlib
import http.client
import json
import os
import signal
import socket
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
import zipfile
import zlib
from io import BytesIO
from pathlib import Path
from urllib.parse import urlsplit

REFSERVER_DIR = Path(__file__).resolve().parents[2] / "tools" / "refserver"
SCENARIO_DIR = REFSERVER_DIR / "scenarios"
sys.path.insert(0, str(REFSERVER_DIR))

from refserver import Recorder, RefServer, Scenario, load_scenario  # noqa: E402
from refserver.packages import (HOSTILE_NAMES, NOT_A_ZIP, PackageError, build_zip,  # noqa: E402
                                corrupt_entry, entry_data_span, long_name,
                                package_from_setup, pattern, stored_name)
from refserver.update import (DEFAULT_PACKAGES, DEFAULT_REPLY, PACKAGE_PREFIX,  # noqa: E402
                              VERSION_PATH, UpdateService)

TIMEOUT = 10
# The query the updater sends with its built-in template and local version.
QUERY = "mv=2014000001&lan=[LAN]&cid=[CID]"


def parse_reply(data):
    """A version reply read as the updater reads it: code page 936 text."""
    return ET.fromstring(data.decode("gbk"))


def read_zip(data):
    """name (as stored, bytes) -> contents of every entry of a ZIP archive."""
    with zipfile.ZipFile(BytesIO(data)) as archive:
        return {stored_name(info): archive.read(info) for info in archive.infolist()}


def central_names(data):
    """The raw names in the central directory, read without zipfile."""
    names = []
    at = data.find(b"PK\x01\x02")
    while at >= 0:
        name_len = int.from_bytes(data[at + 28:at + 30], "little")
        names.append(data[at + 46:at + 46 + name_len])
        at = data.find(b"PK\x01\x02", at + 46 + name_len)
    return names


class ServerFixture(unittest.TestCase):
    def start(self, scenario=None):
        self.recorder = Recorder()
        self.service = UpdateService(Scenario(scenario or {}))
        self.server = RefServer([self.service], self.recorder)
        self.server.start()
        self.addCleanup(self.server.stop)
        return self.server

    def get(self, path, timeout=TIMEOUT):
        conn = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=timeout)
        self.addCleanup(conn.close)
        conn.request("GET", path)
        response = conn.getresponse()
        return response, response.read()

    def version(self, query=QUERY):
        response, data = self.get(f"{VERSION_PATH}?{query}")
        return response, data

    def main(self, query=QUERY):
        response, data = self.version(query)
        self.assertEqual(response.status, 200, data)
        root = parse_reply(data)
        self.assertEqual(root.tag, "ROOT")
        return root


class VersionReplyTest(ServerFixture):
    def test_default_reply_has_the_fields_the_updater_reads(self):
        self.start()
        response, data = self.version()
        self.assertEqual(response.getheader("Content-Type"), "text/xml; charset=gb2312")
        self.assertTrue(data.startswith(b'<?xml version="1.0" encoding="GB2312"?>'))
        root = parse_reply(data)
        main, server = root.find("CQN/MAIN"), root.find("CQN/SERVER")
        self.assertEqual(main.get("VER"), "2014000002")
        self.assertEqual(main.get("PATH"), "[APP_PATH]update.zip")
        self.assertIsNone(main.get("SHA256"))
        origin = f"http://127.0.0.1:{self.server.port}"
        self.assertEqual(main.get("FILEURL"), f"{origin}{PACKAGE_PREFIX}main.zip")
        self.assertEqual(server.get("URL"),
                         f"{origin}{VERSION_PATH}?mv=[APPVER]&lan=[LAN]&cid=[CID]")
        # Every address leads back here, and the package is a ZIP archive.
        for url in (main.get("FILEURL"), server.get("URL")):
            parts = urlsplit(url)
            self.assertEqual((parts.hostname, parts.port), ("127.0.0.1", self.server.port))
        response, package = self.get(urlsplit(main.get("FILEURL")).path)
        self.assertEqual(response.status, 200)
        self.assertEqual(read_zip(package)[b"data/version.txt"], b"2014000002\r\n")

    def test_default_scenario_file_spells_out_the_defaults(self):
        scenario = load_scenario(SCENARIO_DIR / "update-default.json")
        self.assertEqual(scenario["update"], {"version": DEFAULT_REPLY,
                                              "packages": DEFAULT_PACKAGES})

    def test_the_query_the_client_sends_is_recorded_as_sent(self):
        self.start({"update": {"version": {"VER": "{mv}", "PATH": "{lan}|{cid}"}}})
        for raw_query in (QUERY, "mv=2014000001&mv=2014000001&lan=[LAN]&cid=[CID]",
                          "mv=%E7%89%88&lan=936&cid=00-11-22"):
            with self.subTest(raw_query):
                main = self.main(raw_query).find("CQN/MAIN")
                record = self.recorder.records("update")[-1]
                self.assertEqual(record["raw_query"], raw_query)
                self.assertEqual(main.get("VER"), record["query"]["mv"][0])
                self.assertEqual(main.get("PATH"),
                                 f"{record['query']['lan'][0]}|{record['query']['cid'][0]}")
        self.assertEqual(self.recorder.records()[0]["query"],
                         {"mv": ["2014000001"], "lan": ["[LAN]"], "cid": ["[CID]"]})

    def test_scenario_files(self):
        def main_of(data):
            return parse_reply(data).find("CQN/MAIN")

        cases = [  # file, expected status, check(body)
            ("update-equal.json", 200, lambda d: main_of(d).get("VER") == "2014000001"),
            ("update-letters.json", 200, lambda d: main_of(d).get("VER") == "abcdefghij"),
            ("update-no-server.json", 200, lambda d: parse_reply(d).find("CQN/SERVER") is None
             and main_of(d) is not None),
            ("update-server-no-url.json", 200,
             lambda d: parse_reply(d).find("CQN/SERVER").attrib == {}),
            ("update-404.json", 404, lambda d: b"404" in d),
            ("update-sha256-wrong.json", 200,
             lambda d: main_of(d).get("SHA256") == "0123456789abcdef" * 4),
            # The line breaks reach the client as character references.
            ("update-server-url-crlf.json", 200,
             lambda d: b"&#13;&#10;[CLIENT_BASE]&#13;&#10;SPEEDTEST_URL=" in d and
             "\r\n[CLIENT_BASE]\r\n" in parse_reply(d).find("CQN/SERVER").get("URL")),
            ("update-reply-5mib.json", 200,
             lambda d: len(d) >= 5 * 1024 * 1024 and main_of(d).get("VER") == "2014000002"),
        ]
        for name, status, check in cases:
            with self.subTest(name):
                self.start(load_scenario(SCENARIO_DIR / name))
                response, data = self.version()
                self.assertEqual(response.status, status)
                self.assertTrue(check(data), data)

    def test_malformed_reply_is_not_xml(self):
        self.start(load_scenario(SCENARIO_DIR / "update-malformed.json"))
        response, data = self.version()
        self.assertEqual(response.status, 200)
        self.assertIn(b"<MAIN VER=", data)
        with self.assertRaises(ET.ParseError):
            parse_reply(data)

    def test_reply_shapes(self):
        cases = [  # label, reply setup, check(root)
            ("no VER", {"VER": None}, lambda r: "VER" not in r.find("CQN/MAIN").attrib
             and r.find("CQN/MAIN").get("FILEURL")),
            ("no MAIN", {"main": False}, lambda r: r.find("CQN/MAIN") is None
             and r.find("CQN/SERVER") is not None),
            ("no FILEURL, no PATH", {"FILEURL": None, "PATH": None},
             lambda r: set(r.find("CQN/MAIN").attrib) == {"VER"}),
            ("other region", {"region": "SHN"}, lambda r: r.find("CQN") is None
             and r.find("SHN/MAIN") is not None),
            ("other package", {"package": "x.zip"},
             lambda r: r.find("CQN/MAIN").get("FILEURL").endswith("/packages/x.zip")),
            ("extra attributes", {"main_extra": {"SIZE": "{port}"}},
             lambda r: r.find("CQN/MAIN").get("SIZE") == str(self.server.port)),
            ("Chinese text, GB2312 on the wire", {"PATH": "[APP_PATH]升级/update.zip"},
             lambda r: r.find("CQN/MAIN").get("PATH") == "[APP_PATH]升级/update.zip"),
        ]
        for label, setup, check in cases:
            with self.subTest(label):
                self.start({"update": {"version": setup}})
                self.assertTrue(check(self.main()))

    def test_body_encoding_and_type_knobs(self):
        self.start({"update": {"version": {"encoding": "UTF-8", "PATH": "升级.zip"}}})
        response, data = self.version()
        self.assertEqual(response.getheader("Content-Type"), "text/xml; charset=utf-8")
        self.assertIn("升级.zip".encode("utf-8"), data)
        self.start({"update": {"version": {"PATH": "升级.zip"}}})
        self.assertIn("升级.zip".encode("gbk"), self.version()[1])
        self.start({"update": {"version": {"body": "", "content_type": "text/plain"}}})
        response, data = self.version()
        self.assertEqual((response.getheader("Content-Type"), data), ("text/plain", b""))

    def test_huge_attribute_values(self):
        self.start(load_scenario(SCENARIO_DIR / "update-huge.json"))
        root = self.main()
        main, server = root.find("CQN/MAIN"), root.find("CQN/SERVER")
        origin = f"http://127.0.0.1:{self.server.port}"
        cases = [  # element, attribute, the value before padding
            (main, "VER", "2014000002"),
            (main, "FILEURL", f"{origin}{PACKAGE_PREFIX}main.zip"),
            (main, "PATH", "[APP_PATH]update.zip"),
            (server, "URL", f"{origin}{VERSION_PATH}?mv=[APPVER]&lan=[LAN]&cid=[CID]"),
        ]
        for element, attribute, start in cases:
            with self.subTest(attribute):
                value = element.get(attribute)
                self.assertEqual(len(value), 65536)
                self.assertEqual(value, start + "A" * (65536 - len(start)))

    def test_sha256_of_the_package_served(self):
        self.start(load_scenario(SCENARIO_DIR / "update-sha256.json"))
        main = self.main().find("CQN/MAIN")
        self.assertRegex(main.get("SHA256"), r"^[0-9a-f]{64}$")
        _, package = self.get(urlsplit(main.get("FILEURL")).path)
        self.assertEqual(main.get("SHA256"), hashlib.sha256(package).hexdigest())
        # A wrong digest in the scenario looks just as real.
        self.start(load_scenario(SCENARIO_DIR / "update-sha256-wrong.json"))
        wrong = self.main().find("CQN/MAIN").get("SHA256")
        _, package = self.get(PACKAGE_PREFIX + "main.zip")
        self.assertRegex(wrong, r"^[0-9a-f]{64}$")
        self.assertNotEqual(wrong, hashlib.sha256(package).hexdigest())

    def test_signature_attribute(self):
        sig = "ab" * 64
        cases = [  # label, reply setup, expected SIGNATURE (None: no attribute)
            ("absent", {}, None),
            ("null", {"SIGNATURE": None}, None),
            ("as written", {"SIGNATURE": sig}, sig),
            ("malformed as written", {"SIGNATURE": "12 zz"}, "12 zz"),
            ("empty", {"SIGNATURE": ""}, ""),
        ]
        for label, setup, expected in cases:
            with self.subTest(label):
                self.start({"update": {"version": setup}})
                self.assertEqual(self.main().find("CQN/MAIN").get("SIGNATURE"), expected)

    @unittest.skipUnless(os.environ.get("NORVIX_SIGNPKG"), "needs signpkg (NORVIX_SIGNPKG)")
    def test_signature_auto_signs_the_package_served(self):
        signpkg = os.environ["NORVIX_SIGNPKG"]
        with tempfile.TemporaryDirectory() as tmp:
            key, pub = os.path.join(tmp, "t.key"), os.path.join(tmp, "t.pub")
            subprocess.run([signpkg, "keygen", key, pub], check=True, capture_output=True)
            public = open(pub).read().strip()
            self.start({"update": {"version": {"SIGNATURE": "auto", "signing_key": key}}})
            main = self.main().find("CQN/MAIN")
            signature = main.get("SIGNATURE")
            self.assertRegex(signature, r"^[0-9a-f]{128}$")
            _, package = self.get(urlsplit(main.get("FILEURL")).path)
            path = os.path.join(tmp, "served.zip")
            with open(path, "wb") as f:
                f.write(package)
            self.assertEqual(subprocess.run([signpkg, "verify", public, path, signature])
                             .returncode, 0)
            # Without a key file there is nothing to sign with: an error, not
            # an unsigned reply.
            self.start({"update": {"version": {"SIGNATURE": "auto"}}})
            response, _ = self.version()
            self.assertEqual(response.status, 500)

    def test_replies_in_turn_and_call_counts(self):
        self.start({"update": {"version": [{"VER": "1"}, {"VER": "2", "URL": None}]}})
        vers = [self.main().find("CQN/MAIN").get("VER") for _ in range(3)]
        self.assertEqual(vers, ["1", "2", "2"])
        self.assertEqual(self.service.calls("version"), 3)

    def test_slow_reply(self):
        self.assertGreater(load_scenario(SCENARIO_DIR / "update-slow.json")
                           .get_path("update", "version", "delay_ms"), 3000)
        self.start({"update": {"version": {"delay_ms": 2000}}})
        with self.assertRaises(socket.timeout):
            self.get(f"{VERSION_PATH}?{QUERY}", timeout=0.2)
        self.assertEqual(len(self.recorder.records("update")), 1)

    def test_other_paths_are_not_found(self):
        self.start()
        for path in ("/client2.0/update/", "/client2.0/update/newversion.asp",
                     "/client2.0/update/packages/", "/client2.0/update/packages/nope.zip",
                     "/newversion.aspx"):
            with self.subTest(path):
                self.assertEqual(self.get(path)[0].status, 404)


class DownloadTest(ServerFixture):
    PACKAGE = PACKAGE_PREFIX + "main.zip"

    def expected(self):
        return package_from_setup(DEFAULT_PACKAGES["main.zip"])

    def test_framings(self):
        whole = self.expected()
        cases = [  # label, package knobs, Content-Length header, chunked
            ("length", {}, str(len(whole)), False),
            ("no length", {"framing": "close"}, None, False),
            ("chunked", {"framing": "chunked", "chunk": 7}, None, True),
        ]
        for label, knobs, length, chunked in cases:
            with self.subTest(label):
                self.start({"update": {"packages": {
                    "main.zip": dict(DEFAULT_PACKAGES["main.zip"], **knobs)}}})
                response, data = self.get(self.PACKAGE)
                self.assertEqual(response.status, 200)
                self.assertEqual(response.getheader("Content-Type"), "application/zip")
                self.assertEqual(response.getheader("Content-Length"), length)
                self.assertEqual(response.getheader("Transfer-Encoding") == "chunked", chunked)
                self.assertEqual(data, whole)
                self.assertEqual(self.service.calls("main.zip"), 1)

    def test_large_paced_package(self):
        setup = {"entries": [{"name": "big.bin", "size": 60000, "compress": "stored"}],
                "rate": 200000, "framing": "close"}
        self.start({"update": {"packages": {"big.zip": setup}}})
        response, data = self.get(PACKAGE_PREFIX + "big.zip")
        self.assertIsNone(response.getheader("Content-Length"))
        self.assertEqual(data, package_from_setup(setup))
        self.assertEqual(read_zip(data)[b"big.bin"], pattern(60000))

    def test_scenario_file_framings(self):
        whole = self.expected()
        self.start(load_scenario(SCENARIO_DIR / "update-package-nolength.json"))
        response, data = self.get(self.PACKAGE)
        self.assertIsNone(response.getheader("Content-Length"))
        self.assertEqual(data, whole)

    def test_truncated_download_ends_short_of_its_length(self):
        whole = self.expected()
        self.start(load_scenario(SCENARIO_DIR / "update-package-truncated.json"))
        conn = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=TIMEOUT)
        self.addCleanup(conn.close)
        conn.request("GET", self.PACKAGE)
        response = conn.getresponse()
        self.assertEqual(response.getheader("Content-Length"), str(len(whole)))
        with self.assertRaises(http.client.IncompleteRead) as caught:
            response.read()
        self.assertEqual(caught.exception.partial, whole[:100])

    def test_declared_length_and_failures(self):
        whole = self.expected()
        self.start({"update": {"packages": {
            "long.zip": dict(DEFAULT_PACKAGES["main.zip"], length=len(whole) + 10),
            "gone.zip": {"status": 404, "raw": ""},
            "dropped.zip": dict(DEFAULT_PACKAGES["main.zip"], drop=True),
            "bad.zip": {"entries": [{"name": "a", "compress": "zip64"}]},
        }}})
        conn = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=TIMEOUT)
        self.addCleanup(conn.close)
        conn.request("GET", PACKAGE_PREFIX + "long.zip")
        response = conn.getresponse()
        self.assertEqual(response.getheader("Content-Length"), str(len(whole) + 10))
        with self.assertRaises(http.client.IncompleteRead) as caught:
            response.read()
        self.assertEqual(caught.exception.partial, whole)
        self.assertEqual(self.get(PACKAGE_PREFIX + "gone.zip")[0].status, 404)
        self.assertEqual(self.service.calls("gone.zip"), 1)
        with self.assertRaises((http.client.RemoteDisconnected, ConnectionError)):
            self.get(PACKAGE_PREFIX + "dropped.zip")
        self.assertEqual(self.get(PACKAGE_PREFIX + "bad.zip")[0].status, 500)
        self.start(load_scenario(SCENARIO_DIR / "update-package-404.json"))
        self.assertEqual(self.get(self.PACKAGE)[0].status, 404)

    def test_package_from_a_file(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        path = Path(tmp.name) / "client.zip"
        path.write_bytes(build_zip([("Tarvo.dat", b"\x00\x01new")]))
        self.start({"update": {"version": {"SHA256": "auto"},
                               "packages": {"main.zip": {"file": str(path)}}}})
        sha = self.main().find("CQN/MAIN").get("SHA256")
        response, data = self.get(self.PACKAGE)
        self.assertEqual(data, path.read_bytes())
        self.assertEqual(sha, hashlib.sha256(data).hexdigest())

    def test_every_package_scenario_serves_what_it_describes(self):
        cases = [  # file, check(bytes)
            ("update-package-traversal.json",
             lambda d: central_names(d) == [b"good.txt", b"../../x.dll", b"..\\..\\y.dll",
                                            b"a/../../z.dll"]),
            ("update-package-absolute.json",
             lambda d: central_names(d) == [b"good.txt", b"C:\\x.dll", b"\\y.dll", b"/z.dll"]),
            ("update-package-long-name.json",
             lambda d: [len(n) for n in central_names(d)] == [8, 300, 300]),
            ("update-package-gbk-names.json",
             lambda d: central_names(d) == ["皮肤/新界面.xml".encode("gbk"),
                                            "说明.txt".encode("gbk")]),
            ("update-package-not-zip.json", lambda d: not zipfile.is_zipfile(BytesIO(d))),
            ("update-package-corrupt.json", lambda d: zipfile.ZipFile(BytesIO(d)).testzip()
             == "bin/a.dll"),
            ("update-package-bad-header.json",
             lambda d: central_names(d) == [b"good.txt", b"data/version.txt"] and
             d.count(b"PK\x09\x02") == 1),
            ("update-package-readonly.json",
             lambda d: all(i.external_attr & 1 for i in zipfile.ZipFile(BytesIO(d)).infolist())),
            ("update-package-oversized.json",
             lambda d: zipfile.ZipFile(BytesIO(d)).getinfo("bin/huge.dll").file_size == 3 << 30
             and len(d) < 4096),
            ("update-package-device-name.json",
             lambda d: central_names(d) == [b"good.txt", b"bin/NUL.dll"]),
        ]
        for name, check in cases:
            with self.subTest(name):
                self.start(load_scenario(SCENARIO_DIR / name))
                response, data = self.get(self.PACKAGE)
                self.assertEqual(response.status, 200)
                self.assertEqual(response.getheader("Content-Length"), str(len(data)))
                self.assertTrue(check(data))


class PackageTest(unittest.TestCase):
    def test_good_package_reads_back(self):
        data = build_zip([
            ("Tarvo.dat", b"\x00\xffbinary"),
            {"name": "skin/newui.xml", "text": "<ROOT>界面</ROOT>"},
            {"name": "b64.bin", "base64": base64.b64encode(b"\x01\x02\x03").decode()},
            {"name": "empty/", "dir": True},
            {"name": "plain.txt", "text": "stored", "compress": "stored"},
            {"name": "big.bin", "size": 1000},
        ])
        with zipfile.ZipFile(BytesIO(data)) as archive:
            self.assertIsNone(archive.testzip())
            infos = archive.infolist()
            self.assertEqual([i.filename for i in infos],
                             ["Tarvo.dat", "skin/newui.xml", "b64.bin", "empty/", "plain.txt",
                              "big.bin"])
            self.assertEqual(archive.read("skin/newui.xml").decode("utf-8"), "<ROOT>界面</ROOT>")
            self.assertEqual(archive.read("b64.bin"), b"\x01\x02\x03")
            self.assertEqual(archive.read("Tarvo.dat"), b"\x00\xffbinary")
            self.assertTrue(infos[3].is_dir())
            self.assertEqual(archive.read("big.bin"), bytes(i % 251 for i in range(1000)))
            self.assertEqual([i.compress_type for i in infos],
                             [zipfile.ZIP_DEFLATED] * 3 + [zipfile.ZIP_STORED] * 2
                             + [zipfile.ZIP_DEFLATED])
        self.assertEqual(data, build_zip([("Tarvo.dat", b"\x00\xffbinary"),
                                          {"name": "skin/newui.xml", "text": "<ROOT>界面</ROOT>"},
                                          {"name": "b64.bin", "base64": "AQID"},
                                          {"name": "empty/", "dir": True},
                                          {"name": "plain.txt", "text": "stored",
                                           "compress": "stored"},
                                          {"name": "big.bin", "data": pattern(1000)}]),
                         "the same entries give the same bytes")

    def test_hostile_names_are_stored_byte_exactly(self):
        names = [*HOSTILE_NAMES, long_name(1000), b"raw\xff\xfe.dll", b"nul\x00.dll"]
        data = build_zip([(name, b"MZ") for name in names])
        expected = [n if isinstance(n, bytes) else n.encode("ascii") for n in names]
        self.assertEqual(central_names(data), expected)
        with zipfile.ZipFile(BytesIO(data)) as archive:
            infos = archive.infolist()
            self.assertEqual([stored_name(i) for i in infos], expected)
            self.assertFalse(any(i.flag_bits & 0x800 for i in infos))
            for info in infos:  # local headers carry the same names
                local = data[info.header_offset:]
                self.assertEqual(local[30:30 + int.from_bytes(local[26:28], "little")],
                                 stored_name(info))
        self.assertIn("../../x.dll", HOSTILE_NAMES)
        self.assertIn("C:\\x.dll", HOSTILE_NAMES)
        self.assertIn("\\x.dll", HOSTILE_NAMES)

    def test_name_encodings(self):
        cases = [  # name, gbk_names, stored bytes, UTF-8 flag
            ("a.dll", False, b"a.dll", False),
            ("界面.xml", False, "界面.xml".encode("utf-8"), True),
            ("界面.xml", True, "界面.xml".encode("gbk"), False),
            ("a.dll", True, b"a.dll", False),
            ("界面.xml".encode("gbk"), False, "界面.xml".encode("gbk"), False),
        ]
        for name, gbk, stored, flag in cases:
            with self.subTest(name=name, gbk=gbk):
                data = build_zip([(name, b"x")], gbk_names=gbk)
                info = zipfile.ZipFile(BytesIO(data)).infolist()[0]
                self.assertEqual((stored_name(info), bool(info.flag_bits & 0x800)),
                                 (stored, flag))
        with self.assertRaises(PackageError):
            build_zip([("\U0001F600.txt", b"")], gbk_names=True)

    def test_corrupt_entry_fails_its_check_and_leaves_the_others(self):
        entries = [("good.txt", b"fine\r\n"), ("bin/a.dll", b"library bytes " * 64),
                   ("after.txt", b"after")]
        for compression in ("stored", "deflated"):
            with self.subTest(compression):
                good = build_zip(entries, compression=compression)
                bad = corrupt_entry(good, "bin/a.dll")
                self.assertEqual(len(bad), len(good))
                offset, length = entry_data_span(good, "bin/a.dll")
                differing = [i for i in range(len(good)) if good[i] != bad[i]]
                self.assertTrue(differing)
                self.assertTrue(all(offset <= i < offset + length for i in differing))
                with zipfile.ZipFile(BytesIO(bad)) as archive:
                    self.assertEqual(archive.read("good.txt"), b"fine\r\n")
                    self.assertEqual(archive.read("after.txt"), b"after")
                    with self.assertRaises((zipfile.BadZipFile, zlib.error)) as caught:
                        archive.read("bin/a.dll")
                    if compression == "stored":
                        self.assertIn("CRC", str(caught.exception))
        with self.assertRaises(PackageError):
            corrupt_entry(build_zip([("a", b"x")]), "b")
        with self.assertRaises(PackageError):
            corrupt_entry(build_zip([("empty", b"")], compression="stored"), "empty")

    def test_long_names(self):
        cases = [(300, ".dll", 0), (260, ".dll", 0), (1000, ".exe", 100), (12, ".x", 3)]
        for length, suffix, segment in cases:
            with self.subTest(length=length, segment=segment):
                name = long_name(length, suffix, segment)
                self.assertEqual(len(name), length)
                self.assertTrue(name.endswith(suffix))
                parts = name.split("/")
                self.assertTrue(all(parts))
                if segment:
                    self.assertTrue(all(len(p) <= segment for p in parts[:-1]))
                    self.assertGreater(len(parts), 1)
                else:
                    self.assertEqual(len(parts), 1)

    def test_package_specs(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        Path(tmp.name, "p.zip").write_bytes(b"file bytes")
        cases = [  # label, setup, check(bytes)
            ("file, relative", {"file": "p.zip"}, lambda d: d == b"file bytes"),
            ("entries as object", {"entries": {"a.txt": "A", "b/c.txt": "C"}},
             lambda d: read_zip(d) == {b"a.txt": b"A", b"b/c.txt": b"C"}),
            ("GBK entries", {"gbk_names": True, "entries": {"说明.txt": "x"}},
             lambda d: central_names(d) == ["说明.txt".encode("gbk")]),
            ("stored", {"compression": "stored", "entries": {"a": "AAAA"}},
             lambda d: b"AAAA" in d),
            ("raw text", {"raw": "not a zip"}, lambda d: d == b"not a zip"),
            ("raw base64", {"raw_base64": base64.b64encode(NOT_A_ZIP).decode()},
             lambda d: d == NOT_A_ZIP and not zipfile.is_zipfile(BytesIO(d))),
            ("corrupt list", {"compression": "stored", "entries": {"a": "x" * 50, "b": "y" * 50},
                              "corrupt": ["a", "b"]},
             lambda d: zipfile.ZipFile(BytesIO(d)).testzip() == "a"),
            ("read-only entry", {"entries": [{"name": "a", "text": "A", "readonly": True},
                                             {"name": "b", "text": "B"}]},
             lambda d: [(i.external_attr & 1, i.external_attr >> 16 & 0o777)
                        for i in zipfile.ZipFile(BytesIO(d)).infolist()] ==
             [(1, 0o444), (0, 0o644)]),
            ("declared size", {"entries": {"a": "A", "b": "B"}, "declare_size": {"b": 12345}},
             lambda d: [i.file_size for i in zipfile.ZipFile(BytesIO(d)).infolist()] ==
             [1, 12345]),
            ("broken headers", {"entries": {"a": "A", "b": "B", "c": "C"},
                                "break_header": ["b", "c"]},
             lambda d: central_names(d) == [b"a"]),
        ]
        for label, setup, check in cases:
            with self.subTest(label):
                self.assertTrue(check(package_from_setup(setup, base_dir=tmp.name)))
        errors = [{}, {"raw": "a", "entries": {}}, {"file": "missing.zip"},
                  {"entries": [{"text": "no name"}]}, {"entries": [{"name": "a", "what": 1}]},
                  {"raw_base64": "not base64!"},
                  {"entries": {"a": "A"}, "declare_size": {"b": 1}},
                  {"entries": {"a": "A"}, "break_header": "b"}]
        for setup in errors:
            with self.subTest(error=setup):
                with self.assertRaises((PackageError, ValueError)):
                    package_from_setup(setup, base_dir=tmp.name)


class ScenarioFilesTest(unittest.TestCase):
    def test_every_update_scenario_loads_and_answers(self):
        files = sorted(SCENARIO_DIR.glob("update-*.json"))
        self.assertGreaterEqual(len(files), 20)
        for path in files:
            with self.subTest(path.name):
                service = UpdateService(load_scenario(path), port=8080)
                for name in (service.scenario.get_path("update", "packages") or DEFAULT_PACKAGES):
                    self.assertIsNotNone(service.package_bytes(name))

    def test_command_line_serves_the_update_service(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        port_file, record = Path(tmp.name) / "port", Path(tmp.name) / "record.jsonl"
        proc = subprocess.Popen(
            [sys.executable, "-m", "refserver", "--services", "update",
             "--scenario", str(SCENARIO_DIR / "update-equal.json"),
             "--record", str(record), "--port-file", str(port_file)],
            cwd=REFSERVER_DIR, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        self.assertTrue(proc.stdout.readline().startswith("listening on http://127.0.0.1:"))
        port = int(port_file.read_text())
        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=TIMEOUT)
        self.addCleanup(conn.close)
        conn.request("GET", f"{VERSION_PATH}?{QUERY}")
        main = parse_reply(conn.getresponse().read()).find("CQN/MAIN")
        self.assertEqual(main.get("VER"), "2014000001")
        conn.request("GET", urlsplit(main.get("FILEURL")).path)
        self.assertTrue(zipfile.is_zipfile(BytesIO(conn.getresponse().read())))
        os.kill(proc.pid, signal.SIGTERM)
        self.assertEqual(proc.wait(TIMEOUT), 0)
        proc.stdout.close()
        proc.stderr.close()
        records = [json.loads(line) for line in record.read_text().splitlines()]
        self.assertEqual([(r["service"], r["raw_query"]) for r in records],
                         [("update", QUERY), ("update", "")])


if __name__ == "__main__":
    unittest.main()
