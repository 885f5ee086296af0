#!/usr/bin/env python3
"""Gives the Chinese text of help pages a place to break between every two characters, in the
form the CHM viewers built on wxHTML (xCHM) understand. They wrap a line only at ASCII white
space; Chinese has none, so a paragraph ran on past the window's right edge. A space in the
smallest font is such a place, about two pixels wide, and browsers break there too. No break
goes before closing punctuation or after opening punctuation; Latin words stay whole, and a
path breaks only after a slash.

    help_line_breaks.py <page.html>...   (each page rewritten in place, as UTF-8)
"""
import re
import sys

BREAK = '<font size="1"> </font>'

# Punctuation that must not begin a line, and that must not end one.
NO_BREAK_BEFORE = set("，。、；：？！）」』”’》〉】…·%,.;:?!)]}\"'")
NO_BREAK_AFTER = set("（「『“‘《〈【([{\"'")


def is_wide(c):
    code = ord(c)
    return (
        0x2E80 <= code <= 0x9FFF  # CJK radicals, punctuation, kana, ideographs
        or 0xF900 <= code <= 0xFAFF  # compatibility ideographs
        or 0xFE30 <= code <= 0xFE4F  # compatibility forms
        or 0xFF00 <= code <= 0xFFEF  # full-width forms
        or c in "×÷←…“”‘’"
    )


def breakable(before, after):
    if before.isspace() or after.isspace():
        return False  # a break is already there
    if before == "/" and after.isalpha():
        return True  # between the folders of a path, not within 5/(2-2)
    if not (is_wide(before) or is_wide(after)):
        return False  # within a Latin word or number
    return before not in NO_BREAK_AFTER and after not in NO_BREAK_BEFORE


def with_breaks(text, before=""):
    """`text` with its breaks; `before` is the character just before it, if on the same line."""
    out = []
    for c in text:
        if before and breakable(before, c):
            out.append(BREAK)
        out.append(c)
        before = c
    return "".join(out)


# Tags, comments and the head (title, style sheet link) pass through unchanged; only the text
# between the tags of the body is touched. Entities (&amp;) count as Latin text. Across an
# inline tag (a link, a key name) the text runs on, so a break may fall there too.
TOKEN = re.compile(r"(<!--.*?-->|<[^>]*>)", re.S)
INLINE = re.compile(r"</?(a|b|i|em|strong|span|kbd|code|font)\b", re.I)


def rewrite(page):
    head_end = max(page.find("<body"), 0)
    head, body = page[:head_end], page[head_end:]
    parts = TOKEN.split(body)
    before = ""
    for i, part in enumerate(parts):
        if i % 2 == 0:  # text between tags
            parts[i] = with_breaks(part, before)
            if part:
                before = part[-1]
        elif not INLINE.match(part):
            before = ""
    return head + "".join(parts)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    for path in sys.argv[1:]:
        with open(path, encoding="utf-8") as source:
            page = source.read()
        with open(path, "w", encoding="utf-8", newline="") as target:
            target.write(rewrite(page))


if __name__ == "__main__":
    main()
