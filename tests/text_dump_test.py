#!/usr/bin/env python3
"""Compares `vesk_dump --text` with pydicom's reading of the same files.

For every DICOM file of Debian's python3-pydicom test data (its character-set
files among them), each element line of vesk_dump's text form is matched with
pydicom's element at the same place (the same tags and item numbers from the
root) and compared: the VR, the value multiplicity and the value, decoded by
the file's character set (pydicom's decoding is the reference), numbers as
numbers. Bulk values (OB, OW, UN, pixel data) are shown by their length only
and are left to the corpus test, which compares lengths with dcmdump.

Every run must end by itself with status 0 or 1 and nothing on stderr, and
its output must be UTF-8.

Usage: python3 text_dump_test.py PATH_TO_VESK_DUMP
"""

import math
import os
import re
import subprocess
import sys
import warnings

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from corpus_test import DATA, DIFFERENT, TIMEOUT, corpus_files  # noqa: E402

import pydicom  # noqa: E402
import pydicom.datadict  # noqa: E402
from pydicom.multival import MultiValue  # noqa: E402
from pydicom.valuerep import PersonName  # noqa: E402

LINE = re.compile(r"^( *)\(([0-9a-f]{4}),([0-9a-f]{4})\) (?:Item #(\d+)|([A-Z]{2})  (\d+)  (.*))$")
ELLIPSIS = "\u2026"
TEXT_VRS = {"SH", "LO", "ST", "LT", "UT", "PN", "UC"}
STRING_VRS = TEXT_VRS | {"AE", "AS", "CS", "DA", "DT", "TM", "UI", "UR"}
NUMBER_VRS = {"DS", "IS", "US", "SS", "UL", "SL", "FL", "FD", "SV", "UV"}
BULK_VRS = {"OB", "OW", "UN", "OF", "OD", "OL", "OV"}
# Leading blanks are padding in these, as trailing ones are in all.
BOTH_ENDS = {"AE", "AS", "CS", "DS", "DT", "IS", "TM"}
SINGLE = {"LT", "ST", "UT", "UR"}
PIXEL_DATA = {0x7FE00008, 0x7FE00009, 0x7FE00010}
LIMIT_VALUES = 64
LIMIT_CHARACTERS = 256
# The one name of the dictionary with two blanks in a row.
NAME_WITH_TWO_BLANKS = "Reason  for Study"


def visible(text):
    """Control characters as the pictures the dump shows them as."""
    return "".join(chr(0x2400 + ord(c)) if ord(c) < 0x20 else "\u2421" if c == "\x7f" else c for c in text)


def our_elements(text):
    """{path: (vr, vm, rest of the line)}, a path being the tags and item
    numbers from the root."""
    elements = {}
    stack = []  # (depth, path component)
    for line in text.split("\n"):
        m = LINE.match(line)
        if not m:
            continue
        depth = len(m.group(1)) // 2
        while stack and stack[-1][0] >= depth:
            stack.pop()
        if m.group(4):
            component = ("item", int(m.group(4)))
        else:
            component = int(m.group(2) + m.group(3), 16)
        stack.append((depth, component))
        if not m.group(4):
            path = tuple(c for _, c in stack)
            elements[path] = (m.group(5), int(m.group(6)), m.group(7))
    return elements


def their_elements(dataset, prefix=()):
    """{path: pydicom element} in the same form."""
    found = {}
    for elem in dataset:
        path = prefix + (int(elem.tag),)
        found[path] = elem
        if elem.VR == "SQ" and elem.value is not None:
            for i, item in enumerate(elem.value, 1):
                found.update(their_elements(item, path + (("item", i),)))
    return found


def values_of(elem):
    value = elem.value
    if value is None or value == "" or value == b"":
        return []
    if isinstance(value, (MultiValue, list, tuple)):
        return list(value)
    return [value]


def expected_strings(elem):
    vr = elem.VR
    out = []
    for v in values_of(elem):
        s = str(v) if isinstance(v, PersonName) else v
        if not isinstance(s, str):
            return None
        s = s.rstrip(" \0")
        if vr in BOTH_ENDS:
            s = s.lstrip(" ")
        out.append(s)
    return out


def split_value(rest, expected_empty):
    """The value part of "Name  value"; None when no value is shown."""
    name_blanks = rest.startswith(NAME_WITH_TWO_BLANKS)
    body = rest[len(NAME_WITH_TWO_BLANKS):] if name_blanks else rest
    if "  " not in body:
        return None
    return body.split("  ", 1)[1]


def compare_strings(shown, expected):
    """A problem text, or None."""
    joined = visible("\\".join(expected[:LIMIT_VALUES]))
    cut = len(expected) > LIMIT_VALUES or len(joined) > LIMIT_CHARACTERS
    if cut:
        joined = joined[:LIMIT_CHARACTERS] + ELLIPSIS
    if shown == joined:
        return None
    return f"shows {shown!r}, pydicom {joined!r}"


def compare_numbers(shown, expected, vr):
    if shown.endswith(ELLIPSIS):
        shown = shown[: -len(ELLIPSIS)]
        expected = expected[:LIMIT_VALUES]
    ours = shown.split("\\") if shown else []
    if len(ours) != len(expected):
        return f"shows {len(ours)} numbers, pydicom {len(expected)}"
    for a, b in zip(ours, expected):
        try:
            x, y = float(a), float(b)
        except (TypeError, ValueError):
            # Not a number (an IS of "1A", say): shown as stored.
            if a == str(b).strip():
                continue
            return f"shows {a!r}, pydicom {b!r}"
        if math.isnan(x) and math.isnan(y):
            continue
        tolerance = 1e-6 * max(1.0, abs(y)) if vr in ("FL", "DS") else 1e-12 * max(1.0, abs(y))
        if not abs(x - y) <= tolerance:
            return f"shows {a}, pydicom {b!r}"
    return None


def check_element(ours, elem):
    vr, vm, rest = ours
    their_vr = elem.VR
    if int(elem.tag) in PIXEL_DATA or vr in BULK_VRS or their_vr in BULK_VRS or " or " in their_vr:
        return None
    if vr != their_vr:
        # The table gives one VR where pydicom's dictionary leaves the choice
        # ("US or SS") to the pixel representation: the value is read as the
        # table says, so it is not compared either.
        if " or " in pydicom.datadict.dictionary_VR(elem.tag):
            return None
        return f"VR {vr}, pydicom {their_vr}"
    if vr == "SQ":
        return None
    shown = split_value(rest, False)
    if vr in STRING_VRS:
        expected = expected_strings(elem)
        if expected is None:
            return None
        if vr in SINGLE:
            expected = ["\\".join(expected)] if expected else []
        if vm != (1 if vr in SINGLE else len(expected)):
            return f"VM {vm}, pydicom's values {len(expected)}"
        if not expected or expected == [""]:
            return None if shown is None else f"shows {shown!r} for an empty value"
        return compare_strings(shown or "", expected)
    if vr in NUMBER_VRS or vr == "AT":
        expected = values_of(elem)
        if vm != len(expected):
            return f"VM {vm}, pydicom's values {len(expected)}"
        if vr == "AT":
            tags = [f"({int(t) >> 16:04x},{int(t) & 0xFFFF:04x})" for t in expected]
            return compare_strings(shown or "", tags)
        return compare_numbers(shown or "", expected, vr)
    return None


def check(vesk_dump, rel):
    """The problems of one file, and how many values were compared."""
    path = os.path.join(DATA, rel)
    try:
        run = subprocess.run([vesk_dump, "--text", path], stdin=subprocess.DEVNULL, capture_output=True,
                             timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return [f"no end within {TIMEOUT} s"], 0
    if run.returncode not in (0, 1):
        return [f"exit status {run.returncode}"], 0
    problems = []
    if run.stderr:
        problems.append(f"wrote to stderr: {run.stderr[:200]!r}")
    try:
        text = run.stdout.decode("utf-8")
    except UnicodeDecodeError as e:
        return problems + [f"output is not UTF-8: {e}"], 0
    if run.returncode != 0 or rel in DIFFERENT:
        return problems, 0
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        try:
            dataset = pydicom.dcmread(path, force=True)
            theirs = their_elements(dataset.file_meta) if hasattr(dataset, "file_meta") else {}
            theirs.update(their_elements(dataset))
            # Decodes every value now, under the warnings filter.
            for elem in theirs.values():
                _ = elem.value
        except Exception:  # pydicom cannot read it: nothing to compare with
            return problems, 0
    ours = our_elements(text)
    compared = 0
    for key, line in ours.items():
        elem = theirs.get(key)
        if elem is None:
            continue
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            problem = check_element(line, elem)
        compared += 1
        if problem:
            tags = "/".join(f"{k:08x}" if isinstance(k, int) else f"#{k[1]}" for k in key)
            problems.append(f"{tags}: {problem}")
    return problems, compared


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    vesk_dump = sys.argv[1]
    files = corpus_files()
    if not files:
        print(f"FAIL: no DICOM files below {DATA}", file=sys.stderr)
        return 2
    failed = 0
    total = 0
    charset_files = 0
    for rel in files:
        problems, compared = check(vesk_dump, rel)
        total += compared
        if rel.startswith("charset_files/") and compared:
            charset_files += 1
        if problems:
            failed += 1
            print(f"FAIL {rel}:")
            for p in problems[:10]:
                print(f"    {p}")
    print(f"{len(files)} files, {total} values compared with pydicom, {charset_files} character-set files")
    # The comparison must have happened, on the character-set files above all.
    if charset_files < 10:
        print(f"FAIL: only {charset_files} character-set files compared")
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
