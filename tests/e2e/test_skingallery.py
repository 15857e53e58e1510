"""The skin engine's gallery under Wine: built from its archive and from its
resource, driven by skin names, with screenshots of every state people look
at saved under build/artifacts/skingallery/."""
import shutil
import unittest

import harness as h

FRAME = "Norvix 皮肤控件一览"
DIALOG = "半透明对话框"
PAINTING = "正在绘制…"


class SkinGalleryTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        h.ensure_environment()
        cls.ui = h.UiDriver()
        cls.out = h.ARTIFACTS / "skingallery"

    def start(self, name, *args):
        gallery = h.BUILD / "tools" / "skingallery"
        install = h.Installation(name, programs=())
        for f in ("skingallery.exe", "Skin_Gallery.dll"):
            shutil.copy2(gallery / f, install.path(f))
        proc = h.Proc(install.path("skingallery.exe"), args)
        self.addCleanup(proc.close)
        self.assertIsNotNone(self.ui.find(FRAME), "gallery window did not appear")
        # The status line leaves its first text once the window is fully drawn.
        self.assertTrue(h.wait_until(lambda: self.status() not in ("", PAINTING), 30))
        return proc

    def status(self):
        code, text = self.ui.run("text", "--title", FRAME, "--name", "STATIC_STATUS")
        self.assertEqual(code, 0)
        return text

    def test_clicks_dialog_and_close(self):
        proc = self.start("skingallery_archive")
        self.assertTrue(self.ui.screenshot(FRAME, self.out / "gallery.png"))
        self.assertTrue(self.ui.command("click", FRAME, "--name", "BTN_NORMAL"))
        self.assertTrue(h.wait_until(lambda: "BTN_NORMAL" in self.status(), 10), self.status())

        self.assertTrue(self.ui.command("click", FRAME, "--name", "BTN_DIALOG"))
        self.assertIsNotNone(self.ui.find(DIALOG), "dialog did not open")
        self.assertTrue(h.wait_until(lambda: self.ui.run(
            "text", "--title", DIALOG, "--name", "EDIT_DLG")[1] == "可以输入文字", 30))
        self.assertTrue(self.ui.screenshot(DIALOG, self.out / "dialog.png"))
        self.assertTrue(self.ui.command("click", DIALOG, "--name", "BUTTON_OK"))
        self.assertTrue(h.wait_until(lambda: "返回 3" in self.status(), 10), self.status())

        self.assertTrue(self.ui.command("click", FRAME, "--name", "BUTTON_CLOSE"))
        self.assertEqual(proc.wait(30), 0)

    def test_driver_reads_visible_controls_bars_and_toggles(self):
        proc = self.start("skingallery_driver")
        # Two controls share a name, the first one hidden: the shown one is
        # found, with or without --visible; a name only hidden controls carry
        # is found only without it.
        for extra in ((), ("--visible",)):
            self.assertEqual(self.ui.run("text", "--title", FRAME, "--name", "STATIC_TWIN", *extra),
                             (0, "同名控件：显示的这一个"), extra)
        self.assertEqual(self.ui.run("text", "--title", FRAME, "--name", "STATIC_ABSURD"),
                         (0, "absurd"))
        code, _ = self.ui.run("text", "--title", FRAME, "--name", "STATIC_ABSURD", "--visible",
                              "--timeout", "300")
        self.assertEqual(code, 1)

        # Positions and ranges as the skin gives them (the animated bar is
        # left out: a timer moves it).
        for name, expected in (("PROGRESS_PLAIN", (35, 0, 50)), ("PROGRESS_STRETCH", (60, 0, 100)),
                               ("PROGRESS_VERT", (70, 0, 100))):
            bar = self.ui.progress(FRAME, name)
            self.assertIsNotNone(bar, name)
            self.assertEqual((bar["pos"], bar["min"], bar["max"]), expected, name)

        # The toggle starts selected and flips with each click.
        self.assertIs(self.ui.checked(FRAME, "BTN_TOGGLE"), True)
        self.assertTrue(self.ui.command("click", FRAME, "--name", "BTN_TOGGLE"))
        self.assertTrue(h.wait_until(lambda: self.ui.checked(FRAME, "BTN_TOGGLE") is False, 10))
        self.assertTrue(self.ui.screenshot(FRAME, self.out / "driver-toggled.png"))
        # A plain button is no check box: BM_GETCHECK answers 0.
        self.assertIs(self.ui.checked(FRAME, "BTN_NORMAL"), False)

        code, out = self.ui.run("progress", "--title", FRAME)
        self.assertEqual(code, 2, out)
        self.assertTrue(self.ui.command("click", FRAME, "--name", "BUTTON_CLOSE"))
        self.assertEqual(proc.wait(30), 0)

    def test_from_resource_scrolled(self):
        self.start("skingallery_resource", "--resource", "--scroll", "4")
        self.assertTrue(self.ui.screenshot(FRAME, self.out / "scrolled.png"))


if __name__ == "__main__":
    unittest.main()
