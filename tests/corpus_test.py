#!/usr/bin/env python3
"""Runs vesk_dump over every DICOM file of Debian's python3-pydicom test data.

Every run must end by itself within the time limit, without a signal, with
status 0 or 1 and nothing on stderr. Then the sequence of (tag, length) pairs
that vesk_dump prints is compared with the one of dcmdump (Debian's dcmtk),
except for the files in DIFFERENT, whose listings differ for a known reason;
for the files in explicit VR big endian the VRs are compared too.

Usage: python3 corpus_test.py PATH_TO_VESK_DUMP
"""

import os
import re
import shutil
import subprocess
import sys

DATA = "/usr/lib/python3/dist-packages/pydicom/data"
TIMEOUT = 10
NOT_DICOM = (".py", ".pyc", ".json", ".txt", ".md", ".dump", ".gz")

# -q: no warnings; +E: print what was read of a damaged file too; +Qo: control
# characters in values as octal, so that every element stays on one line;
# -Un: UIDs as numbers. Elements come in the order of the file (dcmtk sorts
# by tag, which is the file order of a well-formed file), sequences and items
# nested, undefined lengths as "u/l".
DCMDUMP = ["dcmdump", "-q", "+E", "+Qo", "-Un"]

_NO_PREFIX = "no \"DICM\" prefix and no meta group: read as implicit VR, though it is explicit"
_DICTIONARY = ("implicit VR with RT tags that the dictionary does not hold: their defined-length "
               "sequences stay UN values, dcmdump lists their items")
_GROUP_ORDER = ("group 0001 follows the meta group in the file; the list puts it first, "
                "and dcmdump pads the odd length 9 of (0001,0002) to 10")

# Explicit VR big endian files, whose VRs are compared too.
BIG_ENDIAN = {
    "test_files/ExplVR_BigEnd.dcm",
    "test_files/MR_small_bigendian.dcm",
    "test_files/MR_small_expb.dcm",
    "test_files/liver_expb_1frame.dcm",
    "test_files/rtdose_expb.dcm",
    "test_files/rtdose_expb_1frame.dcm",
    "test_files/dicomdirtests/DICOMDIR-bigEnd",
}
# dcmdump's name for a UL that holds a file offset.
DCMDUMP_VR = {"up": "UL"}

# Path below DATA -> why vesk_dump's listing differs from dcmdump's.
DIFFERENT = {
    "test_files/ExplVR_BigEndNoMeta.dcm": _NO_PREFIX + " (and big endian)",
    "test_files/ExplVR_LitEndNoMeta.dcm": _NO_PREFIX,
    "test_files/meta_missing_tsyntax.dcm": ("meta group without (0002,0010): the data set is implicit "
                                            "VR but is read as explicit, since only the transfer "
                                            "syntax 1.2.840.10008.1.2 switches to implicit"),
    "test_files/SC_rgb_jpeg.dcm": ("implicit-VR data set under an explicit transfer syntax: "
                                   "both readers misread it, differently for unknown VR texts"),
    "test_files/nested_priv_SQ.dcm": _GROUP_ORDER,
    "test_files/rtdose.dcm": _DICTIONARY,
    "test_files/rtdose_1frame.dcm": _DICTIONARY,
    "test_files/rtplan.dcm": _DICTIONARY,
    "test_files/rtplan_truncated.dcm": _DICTIONARY + "; also truncated",
    "test_files/dicomdirtests/DICOMDIR-nooffset": (
        "the last directory record declares 248 bytes but its sequence ends 24 bytes earlier: "
        "vesk_dump reports it as a broken tag and drops it, dcmdump lists its elements"),
}

# vesk_dump: "(gggg,eeee) [VR] length " and the broken-tag report's
# "(gggg,eeee) [vr code] declared(read)".
VESK_LINE = re.compile(rb"^\(([0-9a-f]{4}),([0-9a-f]{4})\) \[([A-Z]{2})\] +(-?\d+) ")
VESK_BROKEN = re.compile(rb"^\(([0-9a-f]{4}),([0-9a-f]{4})\) \[-?\d+\] +(-?\d+)\( *-?\d+\)")
# dcmdump: "(gggg,eeee) VR value   # length, vm Name", indented by depth.
DCMDUMP_TAG = re.compile(r"^\s*\(([0-9a-f]{4}),([0-9a-f]{4})\) (\S\S) ")
DCMDUMP_LENGTH = re.compile(r"#\s*(u/l|\d+),\s*\d+\s")


def corpus_files():
    """Every .dcm file below DATA, and every file of the DICOMDIR tests."""
    found = []
    for root, _, names in os.walk(DATA):
        for name in names:
            rel = os.path.relpath(os.path.join(root, name), DATA)
            if name.endswith(NOT_DICOM) or name.startswith("README"):
                continue
            if name.endswith(".dcm") or rel.startswith("test_files/dicomdirtests/"):
                found.append(rel)
    return sorted(found)


def vesk_listing(stdout):
    """(tag, length) pairs of vesk_dump's element lines, the VRs of those lines,
    and the broken tags it reported."""
    elements, vrs, broken = [], [], []
    for line in stdout.split(b"\n"):
        m = VESK_LINE.match(line)
        if m:
            if m.group(1) != b"fffe":
                elements.append((f"{m.group(1).decode()},{m.group(2).decode()}", int(m.group(4))))
                vrs.append(m.group(3).decode())
            continue
        m = VESK_BROKEN.match(line)
        if m:
            broken.append((f"{m.group(1).decode()},{m.group(2).decode()}", int(m.group(3))))
    return elements, vrs, broken


def dcmdump_listing(stdout):
    """(tag, length) pairs of dcmdump's element lines and their VRs; None for a
    line it cannot read."""
    elements, vrs = [], []
    for line in stdout.splitlines():
        m = DCMDUMP_TAG.match(line)
        if not m:
            continue
        lengths = DCMDUMP_LENGTH.findall(line)
        if not lengths:
            return None
        if m.group(1) == "fffe":
            continue
        length = lengths[-1]
        elements.append((f"{m.group(1)},{m.group(2)}", -1 if length == "u/l" else int(length)))
        vrs.append(DCMDUMP_VR.get(m.group(3), m.group(3)))
    return elements, vrs


def first_difference(ours, theirs):
    for i, (a, b) in enumerate(zip(ours, theirs)):
        if a != b:
            return f"element {i}: vesk_dump {a}, dcmdump {b}"
    return f"vesk_dump lists {len(ours)} elements, dcmdump {len(theirs)}"


def check(vesk_dump, rel):
    """The failures for one file (empty when it passes), and whether it was compared."""
    path = os.path.join(DATA, rel)
    try:
        run = subprocess.run([vesk_dump, path], stdin=subprocess.DEVNULL, capture_output=True,
                             timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return [f"no end within {TIMEOUT} s"], False
    if run.returncode < 0:
        return [f"killed by signal {-run.returncode}"], False
    problems = []
    if run.returncode not in (0, 1):
        problems.append(f"exit status {run.returncode}")
    if run.stderr:
        problems.append(f"wrote to stderr: {run.stderr[:200]!r}")

    try:
        dump = subprocess.run(DCMDUMP + [path], stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, errors="replace", timeout=60)
    except subprocess.TimeoutExpired:
        return problems + ["dcmdump did not end within 60 s"], False
    listing = dcmdump_listing(dump.stdout)
    if listing is None:
        return problems + ["a dcmdump line without its length field"], False
    theirs, their_vrs = listing
    ours, our_vrs, broken = vesk_listing(run.stdout)
    # A value cut short by the end of the data is reported, not listed;
    # dcmdump +E lists it with its declared length.
    for tag in broken:
        if tag in theirs:
            del their_vrs[theirs.index(tag)]
            theirs.remove(tag)

    same = ours == theirs
    if rel in DIFFERENT:
        if same:
            problems.append("listed in DIFFERENT but agrees with dcmdump: remove it there")
        return problems, False
    if not same:
        problems.append(first_difference(ours, theirs))
    elif rel in BIG_ENDIAN:
        # "UN" stands for every VR the library's table does not name.
        for (tag, _), a, b in zip(ours, our_vrs, their_vrs):
            if a != b and a != "UN":
                problems.append(f"{tag}: vesk_dump VR {a}, dcmdump {b}")
                break
    return problems, True


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    vesk_dump = sys.argv[1]
    if not os.access(vesk_dump, os.X_OK):
        print(f"FAIL: {vesk_dump} is not an executable program", file=sys.stderr)
        return 2
    if shutil.which("dcmdump") is None:
        print("FAIL: dcmdump not found; install Debian's dcmtk package", file=sys.stderr)
        return 2
    if not os.path.isdir(DATA):
        print(f"FAIL: {DATA} not found; install Debian's python3-pydicom package", file=sys.stderr)
        return 2
    files = corpus_files()
    if not files:
        print(f"FAIL: no DICOM files below {DATA}", file=sys.stderr)
        return 2

    failures, compared = [], 0
    for rel in sorted(set(DIFFERENT) - set(files)):
        failures.append((rel, ["listed in DIFFERENT but not in the corpus"]))
    for rel in files:
        problems, was_compared = check(vesk_dump, rel)
        compared += was_compared and not problems
        if problems:
            failures.append((rel, problems))

    for rel, problems in failures:
        for problem in problems:
            print(f"FAIL {rel}: {problem}")
    print(f"{len(files)} files: {compared} agree with dcmdump, "
          f"{len(DIFFERENT)} differ for a known reason, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
