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

    def test_from_resource_scrolled(self):
        self.start("skingallery_resource", "--resource", "--scroll", "4")
        self.assertTrue(self.ui.screenshot(FRAME, self.out / "scrolled.png"))


if __name__ == "__main__":
    unittest.main()
