"""The Wine set-up of scripts/test.sh and scripts/demo.sh beside a server of
the prefix that is already running (a session by hand)."""
import subprocess
import unittest

import harness as h

START_STOP = """
set -euo pipefail  # as scripts/test.sh and scripts/demo.sh run it
source scripts/wine-env.sh
norvix_wine_start
echo started
norvix_wine_stop
echo stopped
"""


class WineEnvTest(unittest.TestCase):
    def setUp(self):
        h.ensure_environment()
        self.install = h.Installation("scripts_wine_env", programs=("HOSTSTUB",))
        self.driver = h.UiDriver()
        # A program of someone else's, running in the prefix: its server is
        # already up when the script starts.
        self.host = h.Proc(self.install.path("Tarvo.exe"), ["--speed-status=go"])
        self.assertTrue(self.driver.find(h.HOST_TITLE), "host stub window did not appear")

    def tearDown(self):
        self.host.close()

    def test_start_uses_the_running_server_and_stop_leaves_it_and_its_programs(self):
        # Started from scripts/test.sh, this runs on the display of the
        # Xvfb that test.sh started: the inner stop must leave it too.
        run = subprocess.run(["bash", "-c", START_STOP], cwd=h.ROOT, capture_output=True,
                             text=True, timeout=120)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout.split(), ["started", "stopped"])
        self.assertIn("using the Wine server already running", run.stderr)
        # Nothing the script did not start was ended.
        self.assertTrue(self.host.running(), "the script's stop ended a program it did not start")
        self.assertTrue(self.driver.find(h.HOST_TITLE, timeout_ms=3000))


if __name__ == "__main__":
    unittest.main()
