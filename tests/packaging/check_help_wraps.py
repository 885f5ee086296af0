#!/usr/bin/env python3
"""check_help_wraps.py <help.chm> <help.hhp>

The compiled help's pages wrap in a narrow window of a viewer built on wxHTML (xCHM), which
breaks a line only at ASCII white space, or between table cells and blocks: no run of text
without such a break is wider than a narrow window. Widths in em: a Chinese character is one,
any other character just over half of one.
"""
import html
import os
import re
import subprocess
import sys
import tempfile

# A window of 10 em is about 150 pixels at the viewers' 11 points.
WIDEST_RUN_EM = 10.0
BLOCK_TAGS = re.compile(
    r"</?(p|br|div|h[1-6]|ul|ol|li|table|tr|td|th|caption|blockquote|pre|hr)\b[^>]*>", re.I
)


def width(run):
    return sum(1.0 if ord(c) >= 0x2E80 else 0.55 for c in run)


def runs(page):
    body = page[max(page.lower().find("<body"), 0):]
    body = re.sub(r"<!--.*?-->", "", body, flags=re.S)
    body = BLOCK_TAGS.sub("\n", body)
    body = re.sub(r"<[^>]*>", "", body)
    # A non-breaking space joins what it stands between.
    text = html.unescape(body.replace("&nbsp;", "\u00a0"))
    return [run for run in re.split(r"[ \t\r\n]+", text) if run]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    chm, project = sys.argv[1], sys.argv[2]
    with open(project, encoding="utf-8") as source:
        listed = source.read().split("[FILES]", 1)[-1]
    pages = [line.strip() for line in listed.splitlines() if line.strip().endswith(".html")]
    if not pages:
        sys.exit(f"FAIL: no pages listed in {project}")
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        for name in pages:
            target = os.path.join(scratch, name)
            subprocess.run(["chmls", "extract", chm, "/" + name, target], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            with open(target, encoding="utf-8") as page:
                widest = max(runs(page.read()), key=width, default="")
            if width(widest) > WIDEST_RUN_EM:
                failures.append(f"{name}: \"{widest}\" is {width(widest):.1f} em without a break")
            else:
                print(f"{name}: widest run {width(widest):.1f} em")
    if failures:
        for failure in failures:
            print("FAIL:", failure, file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
