"""The service-terms page inside the built TarvoTest.exe: HTML resource 103
holds the page of tester/res/License.html byte for byte, as self-contained
UTF-8 (no scripts, nothing fetched or linked from elsewhere), so that the
license page's browser can show it from "res://<program>/103" offline."""
import os
import re
import sys
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "scripts"))
import pe  # noqa: E402

RT_HTML = 23
LICENSE_ID = 103


class LicenseResourceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.exe = Path(os.environ["NORVIX_EXE_TARVOTEST"])
        cls.resources = pe.PeFile(cls.exe).resources()

    def test_page_is_resource_103(self):
        page = self.resources.get((RT_HTML, LICENSE_ID))
        self.assertIsNotNone(page, f"no HTML resource {LICENSE_ID} in {self.exe}: "
                                   f"{sorted(map(str, self.resources))}")
        self.assertEqual(page, (ROOT / "tester" / "res" / "License.html").read_bytes())

    def test_page_is_self_contained_utf8(self):
        page = self.resources[(RT_HTML, LICENSE_ID)]
        text = page.decode("utf-8")  # raises on anything else
        self.assertFalse(page.startswith(b"\xef\xbb\xbf"), "no byte-order mark")
        self.assertRegex(text, r'<meta charset="utf-8">')
        self.assertIn("服务条款", text)
        lowered = text.lower()
        for pattern in (r"<script", r"<iframe", r"<object", r"<embed", r"<link\b", r"<img\b",
                        r"\bhref\s*=", r"\bsrc\s*=", r"\bon[a-z]+\s*=", r"javascript:",
                        r"https?:", r"//[a-z0-9]", r"url\(", r"@import"):
            self.assertIsNone(re.search(pattern, lowered), pattern)


if __name__ == "__main__":
    unittest.main()
