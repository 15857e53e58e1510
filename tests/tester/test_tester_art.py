"""The tester skin's pictures: tools/art/make_tester_skin.py draws exactly the
committed pictures of tester/skin (so they can always be drawn again),
its table names every file with its size, and the three reference scales have
their ticks where the result bar ends for the bandwidths they name."""
import re
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools" / "art"))
import make_tester_skin  # noqa: E402
from make_updater_skin import decode_gif, decode_png  # noqa: E402

SKIN = ROOT / "tester" / "skin"

# Bar positions of the ticks: the start of each row of the result page's
# scale table (k = bandwidth × 1024), with the row's own formula.
TICK_ROWS = [  # (k, base, span, pixels, offset)
    (0, 0, 512, 25, 1), (512, 512, 512, 49, 26.5), (1024, 1024, 1024, 49, 75.5),
    (2048, 2048, 2048, 49, 126.5), (4096, 4096, 2048, 49, 176.5), (6144, 6144, 2048, 49, 226.5),
    (8192, 8192, 2048, 49, 276.5), (10240, 10240, 6144, 49, 326.5),
    (16384, 16384, 4096, 49, 377.5), (20480, 16384, 4096, 49, 377.5),
]


def tick_columns():
    columns = set()
    for k, base, span, pixels, offset in TICK_ROWS:
        position = (k - base) / span * pixels + offset
        if position == int(position):   # on a pixel border: both neighbours
            columns |= {int(position) - 1, int(position)}
        else:
            columns.add(int(position))
    return columns


class TesterArtTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.out = Path(cls.tmp.name)
        make_tester_skin.main(["make_tester_skin.py", str(cls.out)])
        cls.drawn = sorted(p.relative_to(cls.out).as_posix() for p in cls.out.rglob("*")
                           if p.is_file())

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_committed_pictures_are_what_the_script_draws(self):
        # Compared decoded, so another zlib's compression cannot matter.
        def pixels(path):
            data = path.read_bytes()
            return decode_png(data) if path.suffix == ".png" else decode_gif(data)
        for name in self.drawn:
            with self.subTest(picture=name):
                self.assertEqual(pixels(self.out / name), pixels(SKIN / name))

    def test_table_names_every_file_with_its_size(self):
        table = {}
        for line in make_tester_skin.__doc__.splitlines():
            m = re.match(r"\| (\S+\.(?:png|gif)) \| ([^|]+) \|", line)
            if m:
                table[m.group(1)] = m.group(2).strip()
        self.assertEqual(sorted(table), self.drawn)
        for name, size in table.items():
            data = (self.out / name).read_bytes()
            if name.endswith(".png"):
                width, height, _ = decode_png(data)
                frames = 1
            else:
                width, height, _, decoded, _, _ = decode_gif(data)
                frames = len(decoded)
            m = re.match(r"(?:(\d+) x )?(\d+) x (\d+)(?:, (\d+) frames)?$", size)
            self.assertIsNotNone(m, (name, size))
            strip, w, h, count = (int(g) if g else None for g in m.groups())
            with self.subTest(picture=name):
                self.assertEqual((width, height), ((strip or 1) * w, h))
                self.assertEqual(frames, count or 1)

    def test_reference_scales_ticks_and_labels(self):
        rows = {}
        for top in (20, 50, 100):
            width, height, rows[top] = decode_png((SKIN / f"ResultReference{top}.png").read_bytes())
            self.assertEqual((width, height), (450, 30))
            # Row 6 crosses the long ticks only.
            line = rows[top][6]
            ticks = {x for x in range(width) if line[4 * x + 3] >= 128}
            self.assertEqual(ticks, tick_columns(), top)
        # The pictures differ only in the labels of the two top ticks.
        for a, b in ((20, 50), (50, 100), (20, 100)):
            left = [row[:4 * 350] for row in rows[a]]
            self.assertEqual(left, [row[:4 * 350] for row in rows[b]], (a, b))
            self.assertNotEqual([row[4 * 360:] for row in rows[a][10:]],
                                [row[4 * 360:] for row in rows[b][10:]], (a, b))


if __name__ == "__main__":
    unittest.main()
