#!/usr/bin/env python3
"""Tests of tools/media_generator: what a recipe lists and makes, and the recipes it refuses.

Run as: media_generator_test.py <path of media_generator.py>."""
import json
import pathlib
import subprocess
import sys
import tempfile
import unittest
import wave

GENERATOR = None


def run(*args):
    return subprocess.run([sys.executable, GENERATOR, *map(str, args)], capture_output=True, text=True)


def mp3_seconds(mp3, folder):
    wav = pathlib.Path(folder) / "decoded.wav"
    subprocess.run(["lame", "--quiet", "--decode", str(mp3), str(wav)], check=True)
    with wave.open(str(wav)) as w:
        return w.getnframes() / w.getframerate()


class MediaGeneratorTest(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="media-test-"))

    def recipe(self, name, media):
        path = self.folder / name
        path.write_text(json.dumps({"media": media}, ensure_ascii=False), encoding="utf-8")
        return path

    def test_lists_and_makes_voices_tones_and_pictures(self):
        recipe = self.recipe("area.json", [
            {"out": "resources/T/hello.mp3", "say": "你好"},
            {"out": "bundles/QEV2/v1.0.3/common/t/ding.mp3", "tone": {"hertz": [800, 1200], "seconds": 0.25}},
            {"out": "resources/T/card.png",
             "picture": {"size": [40, 30], "shape": "rect", "color": [10, 200, 30, 255], "background": [0, 0, 0, 0]}},
        ])
        listed = run("--list", recipe)
        self.assertEqual(listed.returncode, 0, listed.stderr)
        self.assertEqual(listed.stdout.split(), ["resources/T/hello.mp3", "bundles/QEV2/v1.0.3/common/t/ding.mp3",
                                                 "resources/T/card.png"])
        out = self.folder / "out"
        made = run("--out", out, recipe)
        self.assertEqual(made.returncode, 0, made.stderr)
        self.assertGreater(mp3_seconds(out / "resources/T/hello.mp3", self.folder), 0.3)
        self.assertAlmostEqual(mp3_seconds(out / "bundles/QEV2/v1.0.3/common/t/ding.mp3", self.folder), 0.5, delta=0.1)
        from PIL import Image
        with Image.open(out / "resources/T/card.png") as picture:
            self.assertEqual(picture.size, (40, 30))
            self.assertEqual(picture.convert("RGBA").getpixel((20, 15)), (10, 200, 30, 255))
        self.assertEqual(sorted(p.name for p in (out / "resources/T").iterdir()), ["card.png", "hello.mp3"])

    def test_makes_a_video_of_the_length_asked_for_the_backend_to_serve(self):
        recipe = self.recipe("video.json", [{"out": "assets/V/M9.mp4", "video": {"seconds": 2, "size": [64, 36]}}])
        out = self.folder / "out"
        made = run("--out", out, recipe)
        self.assertEqual(made.returncode, 0, made.stderr)
        probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration:stream=codec_type,width",
                                "-of", "json", str(out / "assets/V/M9.mp4")], capture_output=True, text=True,
                               check=True)
        info = json.loads(probe.stdout)
        self.assertAlmostEqual(float(info["format"]["duration"]), 2.0, delta=0.2)
        self.assertEqual(sorted(s["codec_type"] for s in info["streams"]), ["audio", "video"])
        self.assertIn(64, [s.get("width") for s in info["streams"]])

    def test_the_same_recipe_makes_the_same_bytes(self):
        recipe = self.recipe("area.json", [{"out": "resources/T/star.png", "picture": {"shape": "star", "text": "星"}},
                                           {"out": "resources/T/ding.mp3", "tone": {"hertz": 660}}])
        for name in ("one", "two"):
            self.assertEqual(run("--out", self.folder / name, recipe).returncode, 0)
        for file in ("resources/T/star.png", "resources/T/ding.mp3"):
            self.assertEqual((self.folder / "one" / file).read_bytes(), (self.folder / "two" / file).read_bytes())

    def test_refuses_bad_recipes_naming_the_entry_and_writes_nothing(self):
        cases = [
            ("leaves the folder", [{"out": "resources/../x.mp3", "say": "你"}], "entry 0"),
            ("absolute", [{"out": "/tmp/x.mp3", "say": "你"}], "must be relative"),
            ("outside the three roots", [{"out": "elsewhere/x.mp3", "say": "你"}], "must lie below"),
            ("video as mp3", [{"out": "assets/x.mp3", "video": {}}], "ends in .mp4"),
            ("odd video size", [{"out": "assets/x.mp4", "video": {"size": [63, 36]}}], "even numbers"),
            ("endless video", [{"out": "assets/x.mp4", "video": {"seconds": 0}}], "\"seconds\""),
            ("bundle without its name", [{"out": "bundles/QEV2/x.mp3", "say": "你"}], "must lie below"),
            ("picture as mp3", [{"out": "resources/x.mp3", "picture": {}}], "ends in .png"),
            ("two kinds", [{"out": "resources/x.mp3", "say": "你", "tone": {}}], "exactly one of"),
            ("no kind", [{"out": "resources/x.mp3"}], "exactly one of"),
            ("empty speech", [{"out": "resources/x.mp3", "say": " "}], "the text to speak"),
            ("bad colour", [{"out": "resources/x.png", "picture": {"color": [300, 0, 0]}}], "a colour is"),
            ("bad shape", [{"out": "resources/x.png", "picture": {"shape": "blob"}}], "\"shape\" is one of"),
            ("bad size", [{"out": "resources/x.png", "picture": {"size": [0, 10]}}], "\"size\" is"),
            ("silent tone", [{"out": "resources/x.mp3", "tone": {"seconds": 0}}], "positive"),
        ]
        for name, media, message in cases:
            with self.subTest(name):
                recipe = self.recipe("bad.json", media)
                out = self.folder / ("out-" + name.replace(" ", "-"))
                made = run("--out", out, recipe)
                self.assertEqual(made.returncode, 1)
                self.assertIn(message, made.stderr)
                self.assertIn("bad.json", made.stderr)
                self.assertFalse(out.exists() and any(out.rglob("*.*")), "nothing is written")

    def test_a_bad_entry_after_good_ones_stops_before_anything_is_made(self):
        recipe = self.recipe("mixed.json", [{"out": "resources/ok.mp3", "say": "好"},
                                            {"out": "resources/bad.png", "picture": {"shape": "blob"}}])
        out = self.folder / "mixed"
        made = run("--out", out, recipe)
        self.assertEqual(made.returncode, 1)
        self.assertIn("mixed.json: entry 1", made.stderr)
        self.assertFalse(out.exists())

    def test_one_path_made_by_two_recipes_is_refused(self):
        first = self.recipe("one.json", [{"out": "resources/x.mp3", "say": "一"}])
        second = self.recipe("two.json", [{"out": "resources/x.mp3", "say": "二"}])
        listed = run("--list", first, second)
        self.assertEqual(listed.returncode, 1)
        self.assertIn("two.json: entry 0", listed.stderr)
        self.assertIn("made by", listed.stderr)

    def stroke_table(self):
        path = self.folder / "strokes.json"
        path.write_text(json.dumps({"l": [[[0, 133], [0, 0]]], "ri": [[[-30, 80], [-30, 0]], [[30, 80], [30, 0]]]}))
        return path

    def test_pictures_draw_lines_and_the_strokes_of_a_build_input(self):
        recipe = self.recipe("letters.json", [
            {"out": "resources/T/ri_2.png",
             "picture": {"size": [100, 100], "background": [255, 255, 255, 255], "shape": "none",
                         "strokes": {"input": "table", "key": "ri", "stroke": 2, "width": 6,
                                     "color": [0, 0, 0, 255], "faint": [200, 200, 200, 255]}}},
            {"out": "resources/T/grid.png",
             "picture": {"size": [50, 20], "shape": "none", "lines": [{"points": [[0, 10], [49, 10]], "width": 2,
                                                                       "color": [0, 0, 255, 255]}]}},
        ])
        listed = run("--inputs", recipe)
        self.assertEqual(listed.returncode, 0, listed.stderr)
        self.assertEqual(listed.stdout.split(), ["table"])
        out = self.folder / "out"
        made = run("--out", out, "--input", f"table={self.stroke_table()}", recipe)
        self.assertEqual(made.returncode, 0, made.stderr)
        from PIL import Image
        with Image.open(out / "resources/T/ri_2.png") as picture:
            rgba = picture.convert("RGBA")
            # the frame -62 to 148 over 100 pixels; "ri" centred across: its strokes at x 50 -+ 30 * 100 / 210
            right, left, y = round(50 + 30 * 100 / 210), round(50 - 30 * 100 / 210), round((148 - 40) * 100 / 210)
            self.assertEqual(rgba.getpixel((right, y)), (0, 0, 0, 255), "the chosen stroke in ink")
            self.assertEqual(rgba.getpixel((left, y)), (200, 200, 200, 255), "the others faint")
        with Image.open(out / "resources/T/grid.png") as picture:
            self.assertEqual(picture.convert("RGBA").getpixel((25, 10)), (0, 0, 255, 255))
            self.assertEqual(picture.convert("RGBA").getpixel((25, 2))[3], 0)

    def test_strokes_that_the_input_cannot_give_are_refused_before_anything_is_made(self):
        table = self.stroke_table()
        cases = [
            ("no such input given", {"input": "other", "key": "l"}, ["--input", f"table={table}"], "no --input names"),
            ("no such key", {"input": "table", "key": "zz"}, ["--input", f"table={table}"], "has no key 'zz'"),
            ("no such stroke", {"input": "table", "key": "l", "stroke": 2}, ["--input", f"table={table}"],
             "has 1 strokes, not 2"),
            ("an input that is no JSON", {"input": "table", "key": "l"}, ["--input", f"table={self.recipe('x', [])}x"],
             "not a readable JSON file"),
            ("a bad input argument", {"input": "table", "key": "l"}, ["--input", "table"], "NAME=FILE"),
            ("a bad stroke number", {"input": "table", "key": "l", "stroke": -1}, [], "\"stroke\" is"),
        ]
        for name, strokes, extra, message in cases:
            with self.subTest(name):
                recipe = self.recipe("bad.json", [{"out": "resources/ok.mp3", "say": "好"},
                                                  {"out": "resources/x.png", "picture": {"strokes": strokes}}])
                out = self.folder / ("out-" + name.replace(" ", "-"))
                made = run("--out", out, *extra, recipe)
                self.assertEqual(made.returncode, 1)
                self.assertIn(message, made.stderr)
                self.assertFalse(out.exists() and any(out.rglob("*.*")), "nothing is written")

    def test_a_recipe_that_is_not_json_is_refused(self):
        path = self.folder / "broken.json"
        path.write_text("{\"media\": [", encoding="utf-8")
        made = run("--list", path)
        self.assertEqual(made.returncode, 1)
        self.assertIn("broken.json: not a readable JSON recipe", made.stderr)


if __name__ == "__main__":
    GENERATOR = sys.argv.pop(1)
    unittest.main()
