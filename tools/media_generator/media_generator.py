#!/usr/bin/env python3
"""The media generator: the placeholder voices and pictures of the application, made at build time from recipes.

Nothing it makes is committed: the build runs it into the build tree (build/<preset>/media/), merges what it made
under "resources/" with content/resources/ into the built-in resources, packs what it made under
"bundles/<tag>/<version>/<name>/" into that bundle together with content/bundles/<tag>/<version>/<name>/, and copies
what it made under "assets/" into the folder the local backend serves (build/<preset>/bundles/: lesson videos).

Usage:
  media_generator.py --list RECIPE...         prints the outputs of the recipes, one path a line (the build reads
                                              this when it is configured, to know what the generator makes)
  media_generator.py --inputs RECIPE...       prints the names of the build's files the recipes draw from, one a
                                              line (the build makes those first and names them with --input)
  media_generator.py --out FOLDER [--input NAME=FILE]... RECIPE...
                                              makes the outputs of the recipes below FOLDER

Adding media: each area has its own recipe file, content/media/<area>.json (menu.json for the in-game menu; the
course, the games and the kit add theirs), so areas never edit one file. A new recipe file is picked up when the
build is configured again (it is, by itself, when a recipe changes). A recipe is a JSON object:

  {
    "media": [
      {"out": "resources/Menu/develop.mp3", "say": "开发用的声音"},
      {"out": "resources/Menu/star.mp3", "tone": {"hertz": [880, 1320], "seconds": 0.12}},
      {"out": "resources/Menu/develop.png",
       "picture": {"size": [256, 256], "shape": "round", "color": [250, 200, 80, 255], "text": "开发"}}
    ]
  }

Every "out" is a relative path with '/' separators below "resources/", "assets/" or
"bundles/<tag>/<version>/<name>/", without empty, "." or ".." parts; two entries (also of two recipes) never make the
same path. Kinds:
  "say": Mandarin text read by espeak-ng's "cmn" voice, encoded as MP3 by lame. Optional members beside it:
         "voice" (another espeak-ng voice), "speed" (words a minute, 150), "pitch" (0 to 99, 60).
  "tone": sine tones one after another, encoded as MP3: "hertz" (a number or a list), "seconds" (each, 0.2),
          "volume" (0 to 1, 0.4).
  "picture": a PNG drawn with Pillow: "size" [width, height] (pixels), "background" [r, g, b, a] (0 to 255,
             transparent), "shape" ("none", "rect", "round", "circle", "star"), "color" (the shape's fill),
             "outline" (a colour, none), "text", "text_color", "font_size" (pixels), "font" ("cjk": WenQuanYi
             Micro Hei; "latin": DejaVu Sans, for pinyin with tone marks, which the CJK font draws blank);
             "lines": polylines drawn over the shape, each {"points": [[x, y], ...] (pixels from the top left),
             "width" (pixels, 2), "color" (black)};
             "strokes": a letter drawn from a stroke table the build exports: {"input": the table's name (a JSON
             object of keys, each a list of strokes, each a list of [x, y] points, y up, baseline 0, letters
             about 80 high, tall ones 133, descenders to -49), "key", "stroke" (1-based: that stroke in ink and
             the others faint; 0 or none: the whole key in ink), "color", "faint", "width" (pixels)}; the frame
             from -62 to 148 fills the picture's height, the key centred across.
  "video": an MP4 test picture with a sine tone made by ffmpeg: "seconds" (3), "size" [width, height] (160 x 90),
           "hertz" (440).
Voices end in ".mp3", pictures in ".png", videos in ".mp4". A recipe that breaks these rules stops the generator,
before anything is made, with a message naming the recipe and the entry.
"""
import json
import math
import os
import pathlib
import struct
import subprocess
import sys
import tempfile
import wave

CJK_FONTS = ["/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"]
LATIN_FONTS = ["/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"]
SHAPES = ("none", "rect", "round", "circle", "star")
KINDS = ("say", "tone", "picture", "video")
SUFFIXES = {"say": ".mp3", "tone": ".mp3", "picture": ".png", "video": ".mp4"}


class RecipeError(Exception):
    pass


def load_recipe(path):
    try:
        with open(path, encoding="utf-8") as f:
            recipe = json.load(f)
    except (OSError, ValueError) as e:
        raise RecipeError(f"{path}: not a readable JSON recipe: {e}")
    media = recipe.get("media") if isinstance(recipe, dict) else None
    if not isinstance(media, list):
        raise RecipeError(f"{path}: a recipe is an object with a list \"media\"")
    entries = []
    for index, entry in enumerate(media):
        where = f"{path}: entry {index}"
        if not isinstance(entry, dict):
            raise RecipeError(f"{where}: an entry is an object")
        kinds = [k for k in KINDS if k in entry]
        if len(kinds) != 1:
            raise RecipeError(f"{where}: an entry has exactly one of {', '.join(KINDS)}")
        out = entry.get("out")
        check_out(where, out, SUFFIXES[kinds[0]])
        entries.append((where, out, kinds[0], CHECKS[kinds[0]](where, entry)))
    return entries


def check_out(where, out, suffix):
    if not isinstance(out, str) or not out:
        raise RecipeError(f"{where}: \"out\" is a relative path")
    parts = out.split("/")
    if out.startswith("/") or "\\" in out or any(p in ("", ".", "..") for p in parts):
        raise RecipeError(f"{where}: \"out\" {out!r} must be relative, without empty, '.' or '..' parts")
    if (not (parts[0] in ("resources", "assets") and len(parts) >= 2)
            and not (parts[0] == "bundles" and len(parts) >= 5)):
        raise RecipeError(
            f"{where}: \"out\" {out!r} must lie below resources/, assets/ or bundles/<tag>/<version>/<name>/")
    if not out.lower().endswith(suffix):
        raise RecipeError(f"{where}: \"out\" {out!r} of this kind ends in {suffix}")


def load_all(paths):
    entries, seen = [], {}
    for path in paths:
        for where, out, kind, entry in load_recipe(path):
            if out in seen:
                raise RecipeError(f"{where}: {out!r} is made by {seen[out]} already")
            seen[out] = where
            entries.append((where, out, kind, entry))
    return entries


def run(command, where):
    try:
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    except FileNotFoundError:
        raise RecipeError(f"{where}: {command[0]} is not installed (scripts/packages/media.txt lists it)")
    except subprocess.CalledProcessError as e:
        raise RecipeError(f"{where}: {command[0]} failed: {e.stderr.decode(errors='replace').strip()}")


def encode_mp3(wav, target, where):
    run(["lame", "--quiet", "--noreplaygain", "-m", "m", "-b", "64", str(wav), str(target)], where)


def check_say(where, entry):
    text = entry["say"]
    if not isinstance(text, str) or not text.strip():
        raise RecipeError(f"{where}: \"say\" is the text to speak")
    voice, speed, pitch = entry.get("voice", "cmn"), entry.get("speed", 150), entry.get("pitch", 60)
    if not isinstance(voice, str) or not isinstance(speed, int) or not isinstance(pitch, int) or not 0 <= pitch <= 99:
        raise RecipeError(f"{where}: \"voice\" is a text, \"speed\" and \"pitch\" (0 to 99) whole numbers")
    return {"text": text, "voice": voice, "speed": speed, "pitch": pitch}


def make_say(where, params, target, scratch):
    wav = scratch / "say.wav"
    run(["espeak-ng", "-v", params["voice"], "-s", str(params["speed"]), "-p", str(params["pitch"]), "-w", str(wav),
         params["text"]], where)
    encode_mp3(wav, target, where)


def check_tone(where, entry):
    params = entry["tone"]
    if not isinstance(params, dict):
        raise RecipeError(f"{where}: \"tone\" is an object")
    hertz = params.get("hertz", 440)
    hertz = hertz if isinstance(hertz, list) else [hertz]
    seconds, volume = params.get("seconds", 0.2), params.get("volume", 0.4)
    numbers = [*hertz, seconds, volume]
    if (not hertz or any(isinstance(v, bool) or not isinstance(v, (int, float)) for v in numbers) or seconds <= 0
            or not 0 < volume <= 1 or any(h <= 0 for h in hertz)):
        raise RecipeError(f"{where}: \"tone\" needs positive \"hertz\" and \"seconds\" and a volume up to 1")
    return {"hertz": hertz, "seconds": float(seconds), "volume": float(volume)}


def make_tone(where, params, target, scratch):
    hertz, seconds, volume = params["hertz"], params["seconds"], params["volume"]
    rate = 22050
    frames = bytearray()
    per_tone = int(seconds * rate)
    fade = max(1, min(per_tone // 8, rate // 100))
    for h in hertz:
        for i in range(per_tone):
            envelope = min(1.0, i / fade, (per_tone - 1 - i) / fade)
            frames += struct.pack("<h", int(32767 * volume * envelope * math.sin(2 * math.pi * h * i / rate)))
    wav = scratch / "tone.wav"
    with wave.open(str(wav), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))
    encode_mp3(wav, target, where)


def colour(where, value, default):
    if value is None:
        return default
    if not isinstance(value, list) or len(value) not in (3, 4) or any(not isinstance(c, int) or not 0 <= c <= 255
                                                                       for c in value):
        raise RecipeError(f"{where}: a colour is [r, g, b] or [r, g, b, a] from 0 to 255")
    return tuple(value) + ((255,) if len(value) == 3 else ())


def font_file(where, name):
    candidates = {"cjk": CJK_FONTS, "latin": LATIN_FONTS}.get(name)
    if candidates is None:
        raise RecipeError(f"{where}: \"font\" is \"cjk\" or \"latin\"")
    for candidate in candidates:
        if os.path.exists(candidate):
            return candidate
    raise RecipeError(f"{where}: no {name} font installed (scripts/packages/ui.txt lists it)")


def star_points(w, h, points=5):
    cx, cy, outer = w / 2, h / 2, min(w, h) / 2 - 1
    inner = outer * 0.45
    out = []
    for i in range(points * 2):
        r = outer if i % 2 == 0 else inner
        a = -math.pi / 2 + i * math.pi / points
        out.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return out


def check_points(where, points):
    if (not isinstance(points, list) or len(points) < 2 or
            any(not isinstance(p, list) or len(p) != 2 or
                any(isinstance(v, bool) or not isinstance(v, (int, float)) for v in p) for p in points)):
        raise RecipeError(f"{where}: a line's \"points\" are two or more [x, y]")
    return [tuple(p) for p in points]


def check_width(where, value, default):
    value = default if value is None else value
    if isinstance(value, bool) or not isinstance(value, int) or not 1 <= value <= 256:
        raise RecipeError(f"{where}: \"width\" is a whole number of pixels from 1 to 256")
    return value


def check_lines(where, lines):
    if lines is None:
        return []
    if not isinstance(lines, list) or any(not isinstance(l, dict) for l in lines):
        raise RecipeError(f"{where}: \"lines\" is a list of objects")
    return [{"points": check_points(where, l.get("points")), "width": check_width(where, l.get("width"), 2),
             "color": colour(where, l.get("color"), (0, 0, 0, 255))} for l in lines]


def check_strokes(where, params):
    if params is None:
        return None
    if not isinstance(params, dict):
        raise RecipeError(f"{where}: \"strokes\" is an object")
    name, key, stroke = params.get("input"), params.get("key"), params.get("stroke", 0)
    if not isinstance(name, str) or not name or not all(c.isalnum() or c == "_" for c in name):
        raise RecipeError(f"{where}: \"strokes\" names its \"input\" with letters, digits and _")
    if not isinstance(key, str) or not key:
        raise RecipeError(f"{where}: \"strokes\" needs the \"key\" to draw")
    if isinstance(stroke, bool) or not isinstance(stroke, int) or stroke < 0:
        raise RecipeError(f"{where}: \"stroke\" is a stroke number from 1, or 0 for the whole key")
    return {"input": name, "key": key, "stroke": stroke, "width": check_width(where, params.get("width"), 10),
            "color": colour(where, params.get("color"), (40, 40, 40, 255)),
            "faint": colour(where, params.get("faint"), (215, 215, 215, 255))}


def check_picture(where, entry):
    params = entry["picture"]
    if not isinstance(params, dict):
        raise RecipeError(f"{where}: \"picture\" is an object")
    size = params.get("size", [64, 64])
    if (not isinstance(size, list) or len(size) != 2 or any(not isinstance(v, int) or not 1 <= v <= 4096 for v in size)):
        raise RecipeError(f"{where}: \"size\" is [width, height] from 1 to 4096 pixels")
    shape = params.get("shape", "rect")
    if shape not in SHAPES:
        raise RecipeError(f"{where}: \"shape\" is one of {', '.join(SHAPES)}")
    text = params.get("text")
    if text is not None and not isinstance(text, str):
        raise RecipeError(f"{where}: \"text\" is a text")
    font_size = params.get("font_size", max(8, size[1] // 3))
    if not isinstance(font_size, int) or font_size < 1:
        raise RecipeError(f"{where}: \"font_size\" is a whole number of pixels")
    return {"size": size, "shape": shape, "text": text, "font_size": font_size,
            "font": font_file(where, params.get("font", "cjk")) if text else None,
            "background": colour(where, params.get("background"), (0, 0, 0, 0)),
            "color": colour(where, params.get("color"), (255, 255, 255, 255)),
            "outline": colour(where, params.get("outline"), None),
            "text_color": colour(where, params.get("text_color"), (40, 30, 20, 255)),
            "lines": check_lines(where, params.get("lines")),
            "strokes": check_strokes(where, params.get("strokes"))}


STROKE_FRAME = (-62.0, 148.0)  # table heights the picture's height shows


def stroke_pixels(strokes, w, h):
    """The key's strokes in picture pixels: the frame's height fills the picture, the key centred across."""
    scale = h / (STROKE_FRAME[1] - STROKE_FRAME[0])
    xs = [x for stroke in strokes for x, _ in stroke]
    middle = (min(xs) + max(xs)) / 2 if xs else 0
    return [[(w / 2 + (x - middle) * scale, (STROKE_FRAME[1] - y) * scale) for x, y in stroke] for stroke in strokes]


def draw_polyline(draw, points, width, fill):
    if len(points) == 2 and math.dist(points[0], points[1]) < width / 2:  # a dot
        x, y = points[0]
        draw.ellipse([x - width / 2, y - width / 2, x + width / 2, y + width / 2], fill=fill)
        return
    draw.line(points, fill=fill, width=width, joint="curve")
    for x, y in (points[0], points[-1]):
        draw.ellipse([x - width / 2, y - width / 2, x + width / 2, y + width / 2], fill=fill)


def draw_strokes(draw, params, w, h):
    chosen, width = params["stroke"], params["width"]
    strokes = stroke_pixels(params["paths"], w, h)
    for index, points in enumerate(strokes, start=1):
        if chosen and index != chosen:
            draw_polyline(draw, points, width, params["faint"])
    for index, points in enumerate(strokes, start=1):
        if not chosen or index == chosen:
            draw_polyline(draw, points, width, params["color"])
    if chosen:  # where the stroke begins
        x, y = strokes[chosen - 1][0]
        r = width * 0.9
        draw.ellipse([x - r, y - r, x + r, y + r], fill=(235, 80, 60, 255))


def make_picture(where, params, target, scratch):
    try:
        from PIL import Image, ImageDraw, ImageFont
    except ImportError:
        raise RecipeError(f"{where}: Pillow is not installed (python3-pil, scripts/packages/media.txt lists it)")
    (w, h), shape = params["size"], params["shape"]
    image = Image.new("RGBA", (w, h), params["background"])
    draw = ImageDraw.Draw(image)
    fill, outline = params["color"], params["outline"]
    line = max(1, min(w, h) // 32) if outline else 0
    box = [0, 0, w - 1, h - 1]
    if shape == "rect":
        draw.rectangle(box, fill=fill, outline=outline, width=line)
    elif shape == "round":
        draw.rounded_rectangle(box, radius=min(w, h) // 5, fill=fill, outline=outline, width=line)
    elif shape == "circle":
        draw.ellipse(box, fill=fill, outline=outline, width=line)
    elif shape == "star":
        draw.polygon(star_points(w, h), fill=fill, outline=outline)
    for polyline in params["lines"]:
        draw.line(polyline["points"], fill=polyline["color"], width=polyline["width"])
    if params["strokes"]:
        draw_strokes(draw, params["strokes"], w, h)
    text = params["text"]
    if text:
        font = ImageFont.truetype(params["font"], params["font_size"])
        ink = params["text_color"]
        left, top, right, bottom = draw.multiline_textbbox((0, 0), text, font=font, align="center")
        draw.multiline_text(((w - (right - left)) / 2 - left, (h - (bottom - top)) / 2 - top), text, font=font,
                            fill=ink, align="center")
    image.save(target, "PNG", optimize=False)


def check_video(where, entry):
    params = entry["video"]
    if not isinstance(params, dict):
        raise RecipeError(f"{where}: \"video\" is an object")
    seconds, size, hertz = params.get("seconds", 3), params.get("size", [160, 90]), params.get("hertz", 440)
    if (isinstance(seconds, bool) or not isinstance(seconds, (int, float)) or not 0 < seconds <= 600
            or isinstance(hertz, bool) or not isinstance(hertz, (int, float)) or hertz <= 0):
        raise RecipeError(f"{where}: \"video\" needs \"seconds\" (up to 600) and \"hertz\" above 0")
    if (not isinstance(size, list) or len(size) != 2
            or any(not isinstance(v, int) or not 2 <= v <= 1920 or v % 2 for v in size)):
        raise RecipeError(f"{where}: \"size\" is [width, height], even numbers from 2 to 1920")
    return {"seconds": seconds, "size": size, "hertz": hertz}


def make_video(where, params, target, scratch):
    (w, h), seconds = params["size"], params["seconds"]
    run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
         f"testsrc=size={w}x{h}:rate=10:duration={seconds}", "-f", "lavfi", "-i",
         f"sine=frequency={params['hertz']}:duration={seconds}", "-c:v", "mpeg4", "-c:a", "aac", "-shortest",
         "-fflags", "+bitexact", "-flags", "+bitexact", "-map_metadata", "-1", "-f", "mp4", "-y", str(target)], where)


CHECKS = {"say": check_say, "tone": check_tone, "picture": check_picture, "video": check_video}
MAKERS = {"say": make_say, "tone": make_tone, "picture": make_picture, "video": make_video}


def inputs_of(entries):
    names = []
    for _, _, kind, params in entries:
        if kind == "picture" and params["strokes"] and params["strokes"]["input"] not in names:
            names.append(params["strokes"]["input"])
    return names


def resolve_inputs(entries, inputs):
    """Reads the build's files the pictures draw from and checks every key and stroke, before anything is made."""
    tables = {}
    for name in inputs_of(entries):
        if name not in inputs:
            raise RecipeError(f"the recipes draw from the input {name!r}, which no --input names")
        try:
            with open(inputs[name], encoding="utf-8") as f:
                tables[name] = json.load(f)
        except (OSError, ValueError) as e:
            raise RecipeError(f"input {name!r}: not a readable JSON file: {e}")
        if not isinstance(tables[name], dict):
            raise RecipeError(f"input {name!r}: a stroke table is an object of keys")
    for where, _, kind, params in entries:
        strokes = params.get("strokes") if kind == "picture" else None
        if not strokes:
            continue
        paths = tables[strokes["input"]].get(strokes["key"])
        if not isinstance(paths, list) or not paths:
            raise RecipeError(f"{where}: the input {strokes['input']!r} has no key {strokes['key']!r}")
        if strokes["stroke"] > len(paths):
            raise RecipeError(f"{where}: {strokes['key']!r} has {len(paths)} strokes, not {strokes['stroke']}")
        strokes["paths"] = [[(float(x), float(y)) for x, y in stroke] for stroke in paths]


def generate(out_folder, entries, inputs=None):
    resolve_inputs(entries, inputs or {})
    out_folder = pathlib.Path(out_folder)
    with tempfile.TemporaryDirectory(prefix="qev-media-") as scratch_name:
        scratch = pathlib.Path(scratch_name)
        for where, out, kind, params in entries:
            target = out_folder / out
            target.parent.mkdir(parents=True, exist_ok=True)
            partial = target.with_name(target.name + ".partial")
            MAKERS[kind](where, params, partial, scratch)
            os.replace(partial, target)  # a reader never sees half a file


def parse_inputs(argv):
    """The --input NAME=FILE pairs at the front of argv, and the rest."""
    inputs = {}
    while len(argv) >= 2 and argv[0] == "--input":
        name, equals, file = argv[1].partition("=")
        if not equals or not name or not file:
            raise RecipeError(f"--input takes NAME=FILE, not {argv[1]!r}")
        inputs[name] = file
        argv = argv[2:]
    return inputs, argv


def main(argv):
    inputs = {}
    try:
        if len(argv) >= 2 and argv[0] in ("--list", "--inputs"):
            mode, recipes, out = argv[0][2:], argv[1:], None
        elif len(argv) >= 3 and argv[0] == "--out":
            mode, out = "make", argv[1]
            inputs, recipes = parse_inputs(argv[2:])
        else:
            mode = None
        if not mode or not recipes:
            print(__doc__.split("\n\n")[1], file=sys.stderr)
            return 2
        entries = load_all(recipes)
        if mode == "list":
            for _, path, _, _ in entries:
                print(path)
        elif mode == "inputs":
            for name in inputs_of(entries):
                print(name)
        else:
            generate(out, entries, inputs)
    except RecipeError as e:
        print(f"media_generator: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
