"""The skin packer: entries named "<skin dir>/<file>", and --appconfig
changing ROOT/APPCONFIG elements so that a packed skin points at a test
server."""
import subprocess
import sys
import tempfile
import unittest
import zipfile
from pathlib import Path

TOOLS = Path(__file__).resolve().parents[2] / "tools" / "skingallery"
sys.path.insert(0, str(TOOLS))
from skinconfig import parse_option, set_appconfig  # noqa: E402

DOC = ('<ROOT>\n  <APPCONFIG>\n    <Fast_Region VALUE="CQ"/>\n'
       '    <FAST_IpCheck_Url VALUE="" ERROR_MSG="不一致"/>\n  </APPCONFIG>\n  <MAIN/>\n</ROOT>\n')


class PackSkinTest(unittest.TestCase):
    def test_values_replace_or_add_and_keep_the_rest(self):
        cases = [
            ({"Fast_Region": "TJ"}, ['<Fast_Region VALUE="TJ"/>', 'ERROR_MSG="不一致"']),
            ({"FAST_IpCheck_Url": {"VALUE": "http://127.0.0.1:1/x?a=1&b=2"}},
             ['<FAST_IpCheck_Url VALUE="http://127.0.0.1:1/x?a=1&b=2"/>']),
            ({"FAST_Content_Url": "http://127.0.0.1:1/c"},
             ['<FAST_Content_Url VALUE="http://127.0.0.1:1/c"/>\n  </APPCONFIG>']),
        ]
        for values, expected in cases:
            with self.subTest(values):
                text = set_appconfig(DOC, values)
                for piece in expected:
                    self.assertIn(piece, text)
                self.assertTrue(text.endswith("</APPCONFIG>\n  <MAIN/>\n</ROOT>\n"))
        with self.assertRaises(ValueError):
            set_appconfig(DOC, {"X": 'a"b'})
        with self.assertRaises(ValueError):
            set_appconfig("<ROOT/>", {"X": "1"})

    def test_options(self):
        values = {}
        parse_option("A=1=2", values)
        parse_option("B@URL=u", values)
        parse_option("B=v", values)
        self.assertEqual(values, {"A": {"VALUE": "1=2"}, "B": {"URL": "u", "VALUE": "v"}})
        for bad in ("novalue", "=x"):
            with self.assertRaises(ValueError):
                parse_option(bad, {})

    def test_packer_applies_appconfig_to_xml_with_one(self):
        with tempfile.TemporaryDirectory() as tmp:
            source = Path(tmp) / "skin"
            source.mkdir()
            (source / "newui.xml").write_text(DOC, "utf-8")
            (source / "other.xml").write_text("<ROOT/>", "utf-8")
            (source / "pic.png").write_bytes(b"\x89PNG</APPCONFIG>")
            out = Path(tmp) / "Skin_Fast.dll"
            subprocess.run([sys.executable, str(TOOLS / "pack_skin.py"), str(source), "Skin_Fast",
                            str(out), "--appconfig", "Fast_Region=SC",
                            "--appconfig", "FAST_SHHZ_ADINFO@URL=http://127.0.0.1:1/p"], check=True)
            with zipfile.ZipFile(out) as z:
                self.assertEqual(sorted(z.namelist()),
                                 ["Skin_Fast/newui.xml", "Skin_Fast/other.xml", "Skin_Fast/pic.png"])
                text = z.read("Skin_Fast/newui.xml").decode("utf-8")
                self.assertIn('<Fast_Region VALUE="SC"/>', text)
                self.assertIn('<FAST_SHHZ_ADINFO URL="http://127.0.0.1:1/p"/>', text)
                self.assertEqual(z.read("Skin_Fast/other.xml"), b"<ROOT/>")
                self.assertEqual(z.read("Skin_Fast/pic.png"), b"\x89PNG</APPCONFIG>")


if __name__ == "__main__":
    unittest.main()
