"""The tester's crash policy under Wine: a minidump in the temporary
directory, the crash reporter started with its quoted path, exit code 0."""
import datetime
import os
import re
import unittest
from pathlib import Path

import harness as h

DUMP_ARG = re.compile(r'^"(?P<exe>[^"]+\\BugReport\.exe)" (?P<arg>"(?P<path>[^"]+)")$')


def dumps_in_temp():
    """Every Dump*.mdmp in the temporary directories of the prefix."""
    drive = Path(os.environ["WINEPREFIX"]) / "drive_c"
    return set(drive.glob("users/*/[Tt]emp/Dump*.mdmp")) | set(drive.glob("windows/[Tt]emp/Dump*.mdmp"))


class CrashTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        h.ensure_environment()

    def crash(self, name, *args):
        install = h.Installation(name, programs=("CRASHPROBE", "BUGREPORT"))
        before = datetime.datetime.now().replace(microsecond=0)
        probe = h.Proc(install.path("CrashProbe.exe"), args)
        self.addCleanup(probe.close)
        code = probe.wait(60)
        after = datetime.datetime.now()
        record = install.path("BugReport-record.txt")
        # The reporter is started asynchronously; give it time to write (a
        # first start of a program in the prefix takes seconds on a busy
        # machine).
        h.wait_until(record.exists, 30)
        lines = record.read_text("utf-8").splitlines() if record.exists() else []
        return code, lines, before, after

    def test_crash_writes_dump_and_starts_reporter_with_quoted_path(self):
        code, lines, before, after = self.crash("crash_dump")
        self.assertEqual(code, 0)
        self.assertEqual(len(lines), 1, lines)
        m = DUMP_ARG.match(lines[0])
        self.assertTrue(m, lines[0])
        path = m.group("path")
        name = re.search(r"\\Dump(\d{14})\.mdmp$", path)
        self.assertTrue(name, path)
        stamp = datetime.datetime.strptime(name.group(1), "%Y%m%d%H%M%S")
        self.assertTrue(before <= stamp <= after, (before, stamp, after))
        dump = h.unix_path(path)
        self.assertTrue(dump.exists(), dump)
        self.assertGreater(dump.stat().st_size, 0)
        # A minidump starts with the signature "MDMP".
        self.assertEqual(dump.read_bytes()[:4], b"MDMP")
        self.assertIn("\\temp\\", path.lower())

    def test_without_dbghelp_the_reporter_is_not_started(self):
        before = dumps_in_temp()
        code, lines, _, _ = self.crash("crash_no_dbghelp", "--no-dbghelp")
        self.assertNotEqual(code, None, "crashed probe did not end")
        self.assertEqual(lines, [])
        # No filter ran: no dump was written. (The exit code is Wine's to
        # choose for an unhandled crash; it is not always non-zero there.)
        self.assertEqual(dumps_in_temp() - before, set())


if __name__ == "__main__":
    unittest.main()
