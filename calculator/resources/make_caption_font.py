#!/usr/bin/env python3
"""Cuts the program's caption font out of the system CJK font: the face "AR PL UMing CN" of
uming.ttc (Debian's fonts-arphic-uming), reduced to printable ASCII and every other character
that occurs in the program's sources, and renamed so that it can never be mistaken for the
system font. Embedded bitmaps, the header's metrics and what the auto-hinter measures stay, so
the captions come out pixel for pixel as from the whole font.

    make_caption_font.py <uming.ttc> <output.ttf> <family name> <source files...>
"""
import logging
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection

FACE = "AR PL UMing CN"
# FreeType's auto-hinter, which hints this unhinted face, measures a font by these characters:
# the standard ones of the Han script and the blue-zone strings of its CJK module. Without them
# the subset would be hinted, and look, otherwise than the whole font.
HINTER_CHARACTERS = (
    "田囗"
    "他们你來們到和地对對就席我时時會来為能舰說说这這齊"
    "军同已愿既星是景民照现現理用置要軍那配里開雷露面顾"
    "个为人他以们你來個們到和大对對就我时時有来為要說说"
    "主些因它想意理生當看着置者自著裡过还进進過道還里面"
)
ESCAPE = re.compile(r"\\u([0-9a-fA-F]{4})|\\U([0-9a-fA-F]{8})")


def characters(paths):
    found = {chr(c) for c in range(0x20, 0x7F)} | set(HINTER_CHARACTERS)
    for path in paths:
        with open(path, encoding="utf-8") as source:
            text = source.read()
        found.update(c for c in text if ord(c) > 0x7E)
        for short, long in ESCAPE.findall(text):
            found.add(chr(int(short or long, 16)))
    return found


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    collection, output, family, sources = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    # The whole font's bounding box stays in the header: FreeType scales and places every glyph
    # by it, so a box fitted to the few glyphs kept would move their pixels.
    faces = [
        f
        for f in TTCollection(collection, recalcBBoxes=False).fonts
        if f["name"].getDebugName(1) == FACE
    ]
    if not faces:
        sys.exit(f"{collection}: no face {FACE!r}")
    font = faces[0]

    logging.getLogger("fontTools.subset").setLevel(logging.ERROR)
    options = subset.Options()
    options.drop_tables = [t for t in options.drop_tables if t not in ("EBDT", "EBLC", "EBSC")]
    options.drop_tables += ["BDF ", "FFTM"]
    options.hinting = True
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[ord(c) for c in characters(sources)])
    subsetter.subset(font)

    # The licence asks every modified file to say how and when it was changed.
    notice = (
        f" Modified at each build of Tessel by make_caption_font.py: reduced to the characters"
        f" the program shows and renamed {family}."
    )
    names = font["name"]
    for record in list(names.names):
        if record.nameID == 0:
            record.string = record.toUnicode() + notice
        elif record.nameID in (1, 4, 16, 18, 21):
            record.string = family
        elif record.nameID == 3:
            record.string = f"{family}: subset of {FACE}"
        elif record.nameID == 6:
            record.string = family.replace(" ", "")
    font.save(output)


if __name__ == "__main__":
    main()
