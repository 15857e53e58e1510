"""The engine's folders include one way only (skinui/README.md): every quoted
include of a skinui file names a folder at its own level or below, and the
portable core stays free of <windows.h>."""

import pathlib
import re
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2] / "skinui"
# Ground first; each folder may include the ones it lists.
ALLOWED = {
    "base": set(),
    "document": {"base"},
    "net": {"base"},
    "window": {"base", "document"},
    "controls": {"base", "document", "window"},
    "media": {"base", "document", "net", "window", "controls"},
    "frame": {"base", "document", "net", "window", "controls", "media"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
WINDOWS_INCLUDE = re.compile(r"^\s*#\s*include\s+<windows\.h>", re.M)


def sources():
    return sorted(p for p in ROOT.rglob("*") if p.suffix in (".h", ".cpp"))


def core_sources():
    text = (ROOT / "CMakeLists.txt").read_text()
    block = re.search(r"add_library\(skinui_core STATIC\n(.*?)\)", text, re.S).group(1)
    return [ROOT / name for name in block.split()]


class LayerTest(unittest.TestCase):
    def test_every_file_lives_in_a_known_folder(self):
        for path in sources():
            with self.subTest(path=str(path.relative_to(ROOT))):
                self.assertIn(path.relative_to(ROOT).parts[0], ALLOWED)

    def test_includes_run_only_down(self):
        for path in sources():
            folder = path.relative_to(ROOT).parts[0]
            for name in INCLUDE.findall(path.read_text(encoding="utf-8")):
                target = name.split("/")[0]
                if target not in ALLOWED or not (ROOT / name).exists():
                    continue  # another component's header (common/, a system one)
                with self.subTest(path=str(path.relative_to(ROOT)), include=name):
                    self.assertTrue(target == folder or target in ALLOWED[folder],
                                    f"{folder}/ may not include {target}/")

    def test_includes_name_their_folder(self):
        for path in sources():
            for name in INCLUDE.findall(path.read_text(encoding="utf-8")):
                with self.subTest(path=str(path.relative_to(ROOT)), include=name):
                    self.assertFalse(name.startswith(".."), "include from skinui/, not relative")
                    bare = "/" not in name and any(ROOT.rglob(name))
                    self.assertFalse(bare, "a skinui header is included with its folder")

    def test_portable_core_has_no_windows_header(self):
        core = core_sources()
        self.assertTrue(core)
        for path in core:
            headers = [path, path.with_suffix(".h")]
            for file in headers:
                if not file.exists():
                    continue
                with self.subTest(path=str(file.relative_to(ROOT))):
                    self.assertIsNone(WINDOWS_INCLUDE.search(file.read_text(encoding="utf-8")))


if __name__ == "__main__":
    unittest.main()
