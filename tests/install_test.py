#!/usr/bin/env python3
"""Installation end to end, in scratch folders that are removed afterwards.

  install_test.py install OPTIONS   cmake --install into a scratch prefix,
      which is then moved (nothing may depend on where it was installed): the
      exact file list, the copies, no path of the build or source tree, the
      installed vesk_dump on the sample, the consumer project of
      tests/consumer built against it and run on the sample, the man pages,
      the desktop entry and the MIME type.
  install_test.py package OPTIONS   cpack -G DEB into a scratch folder: the
      package's fields, declared dependencies and file list; unpacked with
      dpkg -x into a scratch root: vesk_dump and the consumer from there, and
      vesk_viewer on a private Xvfb: its window, its fontconfig file, its
      window icon against the installed icon files, and a file opened the
      way a file manager's double-click opens it (gio open).

Options: --build DIR --source DIR --libdir DIR --build-type TYPE
--viewer 0|1 --version X.Y.Z [--consumer-cxx COMPILER]. Exits 1 with every
failure listed.
"""

import argparse
import glob
import gzip
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "gui"))
from polling import wait_for  # noqa: E402

SAMPLE_FIRST_LINE = b"(0002,0000) [UL]        4 94 00 00 00 "
CONSUMER_OUTPUT = b"256 x 256, 16 bits\n"
# What the consumer's frame_samples prints of the sample.
FRAME_SAMPLES_OUTPUT = b"256 x 256 x 1, 131072 bytes\n"
DUMP_USAGE = "DICOMファイルを指定して\n".encode("cp932")
COMMAND_TIMEOUT = 120
# How long the viewer may take to show a window and set what the checks read
# of it, on a loaded machine too; a check goes on as soon as it is there.
WINDOW_TIMEOUT = 60
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, flush=True)


def check(condition, message):
    if not condition:
        fail(message)
    return condition


class Fatal(Exception):
    """A failure after which the remaining checks cannot run."""


def run(cmd, what, cwd=None, env=None, timeout=COMMAND_TIMEOUT, ok_codes=(0,)):
    """Runs cmd; a status outside ok_codes, or a timeout, is fatal."""
    try:
        p = subprocess.run(cmd, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=timeout)
    except FileNotFoundError:
        raise Fatal("%s: %s is not installed" % (what, cmd[0]))
    except subprocess.TimeoutExpired:
        raise Fatal("%s: %s did not end within %d s" % (what, " ".join(cmd), timeout))
    if p.returncode not in ok_codes:
        raise Fatal("%s: %s exited with %d\n--- stdout\n%s\n--- stderr\n%s" % (
            what, " ".join(cmd), p.returncode, p.stdout.decode(errors="replace")[-4000:],
            p.stderr.decode(errors="replace")[-4000:]))
    return p


def step(text):
    print("--- " + text, flush=True)


# What the install holds, relative to its prefix.

# The libraries' public headers, folder by folder: a header joins them by a
# decision, made here and in its folder's CMakeLists.txt.
PUBLIC_HEADERS = {
    "dicom": ["buffer_tag_reader.h", "byte_buffer.h", "character_set.h", "dicom_file.h", "dictionary.h",
              "element.h", "element_text.h", "encapsulated_frames.h", "file_tag_reader.h", "locale_text.h",
              "messages.h", "perser.h", "result.h", "tag.h", "tag_reader.h", "tags.h", "transfer_syntax.h",
              "value_file.h", "value_text.h"],
    "image": ["codecs.h", "dib_bits_converter.h", "display_window.h", "frame_decoder.h", "messages.h", "palette.h",
              "pixel_source.h", "rescale.h", "scaled_frame.h"],
    "study": ["dicomdir.h", "folder_files.h", "image_keys.h", "scan_list.h", "series_order.h", "study_scan.h"],
}


def public_headers():
    """(installed path, source path) of every public header."""
    return [("include/vesk/%s/%s" % (folder, name), "%s/%s" % (folder, name))
            for folder, names in PUBLIC_HEADERS.items() for name in names]


def expected_files(args, package=None):
    """The installed files, or those of one package ("vesk" or "libvesk-dev")."""
    cmake_dir = args.libdir + "/cmake/vesk/"
    config = (args.build_type or "noconfig").lower()
    dev = {
        args.libdir + "/libvesk_dicom.a",
        args.libdir + "/libvesk_dicom_zlib.a",
        args.libdir + "/libvesk_image.a",
        args.libdir + "/libvesk_image_core.a",
        args.libdir + "/pkgconfig/vesk-image.pc",
        args.libdir + "/libvesk_study.a",
        args.libdir + "/pkgconfig/vesk-study.pc",
        cmake_dir + "veskConfig.cmake",
        cmake_dir + "veskConfigVersion.cmake",
        cmake_dir + "veskTargets.cmake",
        cmake_dir + "veskTargets-%s.cmake" % config,
        args.libdir + "/pkgconfig/vesk-dicom.pc",
        "share/doc/libvesk-dev/copyright",
        "share/doc/libvesk-dev/changelog.gz",
    }
    dev |= {installed for installed, _ in public_headers()}
    files = {
        "bin/vesk_dump",
        "share/man/man1/vesk_dump.1.gz",
        "bin/vesk_png",
        "share/man/man1/vesk_png.1.gz",
        "share/thumbnailers/vesk.thumbnailer",
        "share/doc/vesk/copyright",
        "share/doc/vesk/changelog.gz",
    }
    if args.viewer:
        files |= {
            "bin/vesk_viewer",
            "share/vesk/vesk-fonts.conf",
            "share/man/man1/vesk_viewer.1.gz",
            "share/applications/vesk_viewer.desktop",
            "share/mime/packages/vesk-dicom.xml",
            "share/icons/hicolor/16x16/apps/vesk_viewer.png",
            "share/icons/hicolor/32x32/apps/vesk_viewer.png",
        }
    return {"vesk": files, "libvesk-dev": dev}[package] if package else files | dev


# Which installed file is a copy of which source file.
def copies(args):
    pairs = dict(public_headers())
    if args.viewer:
        pairs.update({
            "share/vesk/vesk-fonts.conf": "platform/vesk-fonts.conf",
            "share/applications/vesk_viewer.desktop": "viewer/vesk_viewer.desktop",
            "share/mime/packages/vesk-dicom.xml": "viewer/vesk-dicom.xml",
        })
    return {k: os.path.join(args.source, v) for k, v in pairs.items()}


def man_pages(args):
    pages = {"share/man/man1/vesk_dump.1.gz": "dump/vesk_dump.1", "share/man/man1/vesk_png.1.gz": "png/vesk_png.1"}
    if args.viewer:
        pages["share/man/man1/vesk_viewer.1.gz"] = "viewer/vesk_viewer.1"
    return {k: os.path.join(args.source, v) for k, v in pages.items()}


def files_under(root):
    found = set()
    for folder, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def read(path):
    with open(path, "rb") as f:
        return f.read()


def check_file_list(found, expected, where):
    missing, extra = sorted(expected - found), sorted(found - expected)
    check(not missing, "%s lacks %s" % (where, ", ".join(missing)))
    check(not extra, "%s has unexpected %s" % (where, ", ".join(extra)))


def check_copies(root, args):
    for installed, source in copies(args).items():
        path = os.path.join(root, installed)
        if os.path.exists(path):
            check(read(path) == read(source), "%s differs from %s" % (installed, source))
    for installed, source in man_pages(args).items():
        path = os.path.join(root, installed)
        if os.path.exists(path):
            check(gzip.decompress(read(path)) == read(source), "%s is not %s compressed" % (installed, source))


def check_no_tree_paths(root, trees, scratch):
    """No installed file names a folder of the build: for programs and the
    archive, apart from their debugging sections."""
    needles = [(t.rstrip("/") + "/").encode() for t in trees]
    for rel in sorted(files_under(root)):
        path = os.path.join(root, rel)
        data = read(path)
        if data.startswith(b"\x7fELF") or data.startswith(b"!<arch>\n"):
            stripped = os.path.join(scratch, "stripped")
            run(["objcopy", "--strip-debug", path, stripped], "strip a copy of " + rel)
            data = read(stripped)
            os.remove(stripped)
            dynamic = run(["readelf", "-d", path], "read the dynamic section of " + rel, ok_codes=(0, 1)).stdout
            check(b"RPATH" not in dynamic and b"RUNPATH" not in dynamic,
                  "%s has a run path: %s" % (rel, dynamic.decode(errors="replace")))
        for needle in needles:
            check(needle not in data, "%s names %s" % (rel, needle.decode()))


# The programs.

def check_dump(dump, sample, where, reference=None):
    p = subprocess.run([dump, sample], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, timeout=30)
    first = p.stdout.split(b"\n", 1)[0]
    check(p.returncode == 0, "%s vesk_dump on the sample exited with %d, not 0" % (where, p.returncode))
    check(first == SAMPLE_FIRST_LINE, "%s vesk_dump's first line is %r, not %r" % (where, first, SAMPLE_FIRST_LINE))
    if reference is not None:
        check(p.stdout == reference, "%s vesk_dump's dump of the sample differs from the built program's" % where)
    p = subprocess.run([dump], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, timeout=30)
    check(p.returncode == 1 and p.stdout == DUMP_USAGE,
          "%s vesk_dump without a file: status %d, output %r; expected 1 and %r" % (where, p.returncode, p.stdout, DUMP_USAGE))
    return p


def check_png(program, sample, scratch, where):
    """vesk_png writes the sample's picture, scaled as a thumbnailer asks."""
    out = os.path.join(scratch, "thumbnail.png")
    p = subprocess.run([program, "--size", "128", sample, out], stdin=subprocess.DEVNULL, capture_output=True,
                       timeout=30)
    check(p.returncode == 0, "%s vesk_png on the sample exited with %d: %r" % (where, p.returncode, p.stderr))
    data = read(out) if os.path.exists(out) else b""
    check(data[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack(">II", data[16:24]) == (128, 128),
          "%s vesk_png's thumbnail of the 256x256 sample is not a 128x128 PNG file" % where)


def build_consumer(args, prefix, scratch, where):
    """Builds tests/consumer against the package under prefix and runs it."""
    build = os.path.join(scratch, "consumer-build")
    shutil.rmtree(build, ignore_errors=True)
    run(["cmake", "-S", os.path.join(args.source, "tests", "consumer"), "-B", build,
         "-DCMAKE_PREFIX_PATH=" + prefix, "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON",
         "-DCMAKE_CXX_COMPILER=" + args.consumer_cxx],
        "configure the consumer against " + where)
    run(["cmake", "--build", build], "build the consumer against " + where)
    cache = read(os.path.join(build, "CMakeCache.txt")).decode()
    found = re.search(r"^vesk_DIR:PATH=(.*)$", cache, re.M)
    want = os.path.join(prefix, args.libdir, "cmake", "vesk")
    check(found and os.path.realpath(found.group(1)) == os.path.realpath(want),
          "the consumer found vesk in %s, not %s" % (found and found.group(1), want))
    commands = read(os.path.join(build, "compile_commands.json")).decode()
    include = os.path.join(prefix, "include")
    check(include in commands, "the consumer was not compiled with -I%s: %s" % (include, commands))
    check(args.source.rstrip("/") + "/dicom" not in commands and args.build not in commands,
          "the consumer's compile commands name the source or build tree: %s" % commands)
    program = os.path.join(build, "image_size")
    p = subprocess.run([program, args.sample], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, timeout=30)
    check(p.returncode == 0 and p.stdout == CONSUMER_OUTPUT,
          "consumer against %s on the sample: status %d, output %r; expected 0 and %r" % (
              where, p.returncode, p.stdout, CONSUMER_OUTPUT))
    p = subprocess.run([program, os.path.join(scratch, "no such file.dcm")], stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, timeout=30)
    check(p.returncode == 1 and p.stdout == b"",
          "consumer on a missing file: status %d, output %r; expected 1 and nothing" % (p.returncode, p.stdout))
    p = subprocess.run([os.path.join(build, "frame_samples"), args.sample], stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, timeout=30)
    check(p.returncode == 0 and p.stdout == FRAME_SAMPLES_OUTPUT,
          "the consumer's frame_samples against %s on the sample: status %d, output %r; expected 0 and %r" % (
              where, p.returncode, p.stdout, FRAME_SAMPLES_OUTPUT))


def compile_headers_alone(args, prefix, scratch, where):
    """Each public header compiles on its own, as a consumer's first include,
    beside a consumer's own image/ and dicom/ folders whose headers of the
    library's names stop the compiler: the installed headers include one
    another by their vesk/ names alone."""
    clash = os.path.join(scratch, "clash")
    for name in ("image/messages.h", "image/pixel_source.h", "dicom/result.h", "dicom/element.h", "study/dicomdir.h"):
        os.makedirs(os.path.join(clash, os.path.dirname(name)), exist_ok=True)
        with open(os.path.join(clash, name), "w") as f:
            f.write('#error "the consumer\'s own %s"\n' % name)
    for installed, _ in public_headers():
        source = os.path.join(scratch, "alone.cpp")
        with open(source, "w") as f:
            f.write("#include <%s>\n" % installed[len("include/"):])
        run([args.consumer_cxx, "-std=c++17", "-fsyntax-only", "-Wall", "-Wextra", "-Werror", "-I" + clash,
             "-I" + os.path.join(prefix, "include"), source],
            "%s alone against %s, beside the consumer's own image/ and dicom/" % (installed, where))


def build_with_pkg_config(args, prefix, scratch, where):
    """The consumer's source built with a plain compiler call, its flags from
    the installed pkg-config file, and run on the sample."""
    env = dict(os.environ, PKG_CONFIG_PATH=os.path.join(prefix, args.libdir, "pkgconfig"))
    for source, package, output in (("image_size.cpp", "vesk-dicom", CONSUMER_OUTPUT),
                                    ("frame_samples.cpp", "vesk-image", FRAME_SAMPLES_OUTPUT)):
        flags = run(["pkg-config", "--cflags", "--libs", package], "pkg-config against " + where, env=env)
        program = os.path.join(scratch, source + ".pc")
        run([args.consumer_cxx, "-std=c++17", os.path.join(args.source, "tests", "consumer", source), "-o", program]
            + flags.stdout.decode().split(), "%s with pkg-config's flags against %s" % (args.consumer_cxx, where))
        p = subprocess.run([program, args.sample], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, timeout=30)
        check(p.returncode == 0 and p.stdout == output,
              "the pkg-config build of %s against %s on the sample: status %d, output %r" % (
                  source, where, p.returncode, p.stdout))


def check_copyright(root, package, args):
    """The notice in Debian's machine-readable format, with the licence."""
    text = read(os.path.join(root, "share/doc", package, "copyright")).decode()
    check(text.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"),
          "%s's copyright file is not in the machine-readable format" % package)
    for field in ("Upstream-Name: vesk", "Upstream-Contact: ", "Files: *", "License: MIT"):
        check(field in text, "%s's copyright file lacks %r" % (package, field))
    license = read(os.path.join(args.source, "LICENSE")).decode()
    check("Permission is hereby granted" in license and "Permission is hereby granted" in text,
          "%s's copyright file does not carry the licence" % package)


def check_readme(args):
    """The README's library example is the consumer project, file for file."""
    readme = read(os.path.join(args.source, "README.md")).decode()
    for name, fence in (("CMakeLists.txt", "cmake"), ("image_size.cpp", "cpp"), ("frame_samples.cpp", "cpp")):
        text = read(os.path.join(args.source, "tests", "consumer", name)).decode()
        check("```%s\n%s```\n" % (fence, text) in readme,
              "README.md does not show tests/consumer/%s verbatim in a ```%s block" % (name, fence))


# Man pages, desktop entry, MIME type.

def render_man(page_bytes, scratch, what):
    page = os.path.join(scratch, "page.1")
    with open(page, "wb") as f:
        f.write(page_bytes)
    lint = run(["groff", "-k", "-man", "-Tutf8", "-ww", "-z", page], "check " + what)
    check(lint.stderr == b"", "groff warns about %s: %s" % (what, lint.stderr.decode(errors="replace")))
    out = run(["groff", "-k", "-man", "-Tutf8", "-P-cbou", page], "render " + what).stdout.decode()
    os.remove(page)
    return out.replace("\u2212", "-").replace("\u2010", "-")


def check_man_pages(root, args, scratch, sample_dump):
    sections = ["NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "FILES", "EXAMPLES"]
    dump_lines = {line.rstrip() for line in sample_dump.decode("ascii", "replace").split("\n")}
    for installed in man_pages(args):
        path = os.path.join(root, installed)
        if not os.path.exists(path):
            continue
        name = os.path.basename(installed)[:-len(".1.gz")]
        text = render_man(gzip.decompress(read(path)), scratch, installed)
        headings = [line for line in text.split("\n") if re.match(r"^[A-Z][A-Z ]+$", line)]
        for section in sections:
            check(section in headings, "%s has no %s section (sections: %s)" % (installed, section, headings))
        check(re.search(r"^NAME\n\s+%s +- \S" % re.escape(name), text, re.M),
              "%s: the NAME section is not \"%s - description\"" % (installed, name))
        check(re.search(r"^SYNOPSIS\n\s+%s " % re.escape(name), text, re.M),
              "%s: the SYNOPSIS does not start with %s" % (installed, name))
        if name == "vesk_dump":
            check("VESK_ENCODING" in text and "--help" in text, "vesk_dump.1 lacks VESK_ENCODING or --help")
            for status in ("0", "1"):
                check(re.search(r"^EXIT STATUS\n(.*\n)*?\s+%s\s" % status, text, re.M),
                      "vesk_dump.1 does not describe exit status %s" % status)
            # Its example lines are lines of the sample's dump.
            examples = re.findall(r"^\s+(\([0-9a-f]{4},[0-9a-f]{4}\) \[..\].*)$", text, re.M)
            check(len(examples) >= 2, "vesk_dump.1 shows no example output lines")
            for line in examples:
                check(line.rstrip() in dump_lines, "vesk_dump.1's example line %r is not a line of the sample's dump" % line)


def desktop_entry(path):
    entry = {}
    for line in read(path).decode().split("\n"):
        if "=" in line and not line.startswith("#"):
            key, value = line.split("=", 1)
            entry[key] = value
    return entry


def check_desktop_and_mime(root, scratch):
    desktop = os.path.join(root, "share/applications/vesk_viewer.desktop")
    if not os.path.exists(desktop):
        return
    p = run(["desktop-file-validate", desktop], "validate the desktop entry", ok_codes=(0, 1))
    check(p.returncode == 0 and p.stdout == b"" and p.stderr == b"",
          "desktop-file-validate: %s%s" % (p.stdout.decode(), p.stderr.decode()))
    entry = desktop_entry(desktop)
    check(entry.get("Exec") == "vesk_viewer %f", "the desktop entry's Exec is %r" % entry.get("Exec"))
    check("application/dicom" in entry.get("MimeType", "").split(";"),
          "the desktop entry's MimeType is %r" % entry.get("MimeType"))
    check(entry.get("Icon") == "vesk_viewer", "the desktop entry's Icon is %r" % entry.get("Icon"))
    check(entry.get("Type") == "Application", "the desktop entry's Type is %r" % entry.get("Type"))

    # The databases the package's triggers would build, built here in copies.
    share = os.path.join(scratch, "share")
    shutil.copytree(os.path.join(root, "share/mime/packages"), os.path.join(share, "mime/packages"))
    shutil.copytree(os.path.join(root, "share/applications"), os.path.join(share, "applications"))
    run(["update-mime-database", os.path.join(share, "mime")], "build the MIME database")
    globs = read(os.path.join(share, "mime/globs2")).decode().split("\n")
    check("50:application/dicom:*.dcm" in globs, "the MIME database has no *.dcm glob: %s" % globs)
    magic = read(os.path.join(share, "mime/magic"))
    check(b"[50:application/dicom]\n>128=\x00\x04DICM" in magic, "the MIME database has no DICM magic: %r" % magic)
    run(["update-desktop-database", os.path.join(share, "applications")], "build the desktop database")
    cache = read(os.path.join(share, "applications/mimeinfo.cache")).decode().split("\n")
    check("application/dicom=vesk_viewer.desktop;" in cache, "mimeinfo.cache: %s" % cache)
    shutil.rmtree(share)


# Icons.

def decode_png(data, what):
    """(width, height, [(r, g, b, a)...]) of an 8-bit RGBA PNG without
    filtering, or None after a failure."""
    if not check(data[:8] == b"\x89PNG\r\n\x1a\n", "%s is not a PNG file" % what):
        return None
    pos, chunks = 8, []
    while pos + 12 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc, = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if not check(zlib.crc32(kind + body) == crc, "%s: bad CRC in chunk %r" % (what, kind)):
            return None
        chunks.append((kind, body))
        pos += 12 + length
    kinds = [k for k, _ in chunks]
    if not check(kinds[:1] == [b"IHDR"] and kinds[-1:] == [b"IEND"] and pos == len(data),
                 "%s: chunks %r" % (what, kinds)):
        return None
    width, height, depth, colour, compression, filtering, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    if not check((depth, colour, compression, filtering, interlace) == (8, 6, 0, 0, 0),
                 "%s is not 8-bit RGBA, non-interlaced" % what):
        return None
    raw = zlib.decompress(b"".join(b for k, b in chunks if k == b"IDAT"))
    stride = 1 + 4 * width
    if not check(len(raw) == stride * height, "%s: %d image bytes for %dx%d" % (what, len(raw), width, height)):
        return None
    pixels = []
    for y in range(height):
        row = raw[y * stride:(y + 1) * stride]
        if not check(row[0] == 0, "%s: row %d uses filter %d" % (what, y, row[0])):
            return None
        pixels += [tuple(row[1 + 4 * x:5 + 4 * x]) for x in range(width)]
    return width, height, pixels


def check_icons(root):
    icons = {}
    for size in (16, 32):
        rel = "share/icons/hicolor/%dx%d/apps/vesk_viewer.png" % (size, size)
        path = os.path.join(root, rel)
        if not os.path.exists(path):
            continue
        decoded = decode_png(read(path), rel)
        if not decoded:
            continue
        width, height, pixels = decoded
        check((width, height) == (size, size), "%s is %dx%d" % (rel, width, height))
        off_palette = {p for p in pixels if p[3] != 0 and (p[3] != 255 or p[:3] not in PALETTE)}
        check(not off_palette, "%s has colours outside the 16-colour palette: %s" % (rel, sorted(off_palette)[:5]))
        check(len({p for p in pixels}) >= 3, "%s has fewer than three colours" % rel)
        icons[size] = pixels
    return icons


# A private X display.

class Display:
    def __init__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                                        "-nolisten", "tcp"], pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        end = time.monotonic() + WINDOW_TIMEOUT
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0, end - time.monotonic()))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip().isdigit():
            self.close()
            raise Fatal("Xvfb did not start")
        self.name = ":" + number.strip().decode()

    def close(self):
        if self.server.poll() is None:
            self.server.terminate()
            try:
                self.server.wait(10)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()


def find_windows(env, what):
    """The ids of the windows titled vesk_viewer, waiting for one to appear."""
    try:
        p = subprocess.run(["xdotool", "search", "--sync", "--name", "^vesk_viewer$"], env=env,
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=WINDOW_TIMEOUT)
    except subprocess.TimeoutExpired:
        fail("%s: no window titled vesk_viewer appeared within %d s" % (what, WINDOW_TIMEOUT))
        return []
    return p.stdout.decode().split()


def window_property(env, window, name, fmt=None):
    cmd = ["xprop", "-id", window, "-notype"] + (["-f", name, fmt] if fmt else []) + [name]
    return subprocess.run(cmd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          timeout=20).stdout.decode()


def window_icons(env, windows):
    """{size: [(r, g, b, a)...]} of the first window with _NET_WM_ICON."""
    for window in windows:
        text = window_property(env, window, "_NET_WM_ICON", "32c")
        if "=" not in text:
            continue
        values = [int(v) for v in text.split("=", 1)[1].replace(",", " ").split()]
        icons, i = {}, 0
        while i + 2 <= len(values):
            width, height = values[i], values[i + 1]
            argb = values[i + 2:i + 2 + width * height]
            icons[width] = [(v >> 16 & 255, v >> 8 & 255, v & 255, v >> 24 & 255) for v in argb]
            i += 2 + width * height
        return icons
    return {}


def window_pids(env, windows):
    pids = set()
    for window in windows:
        found = re.search(r"= (\d+)", window_property(env, window, "_NET_WM_PID"))
        if found:
            pids.add(int(found.group(1)))
    return pids


def end_process(pid):
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def check_viewer(root, args, scratch, icons):
    viewer = os.path.join(root, "usr/bin/vesk_viewer")
    fonts = os.path.join(root, "usr/share/vesk/vesk-fonts.conf")
    display = Display()
    launched = set()
    try:
        # No session bus (none is autolaunched for it either) and no accessibility bridge.
        no_bus = {"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(scratch, "no-bus"), "NO_AT_BRIDGE": "1"}
        env = dict(os.environ, DISPLAY=display.name, **no_bus)
        env.pop("XDG_RUNTIME_DIR", None)

        step("vesk_viewer from the package on %s" % display.name)
        log_path = os.path.join(scratch, "viewer.log")
        # Fontconfig reports each file it loads on standard output; line-buffered,
        # so that killing the program loses none of it.
        with open(log_path, "wb") as log:
            process = subprocess.Popen(["stdbuf", "-oL", viewer, args.sample], env=dict(env, FC_DEBUG="1024"),
                                       stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        def fonts_loaded():
            log = read(log_path).decode(errors="replace")
            return re.findall(r"Loading config file from (\S+)$", log, re.M)

        try:
            windows = find_windows(env, "vesk_viewer " + args.sample)
            if windows:
                # The toolkit sets the icons on the window after creating it,
                # and fontconfig logs each file it reads: wait for both.
                wait_for(lambda: sorted(window_icons(env, windows)) == [16, 32], WINDOW_TIMEOUT)
                wait_for(lambda: any(os.path.realpath(p) == os.path.realpath(fonts) for p in fonts_loaded()),
                         WINDOW_TIMEOUT)
                check(process.poll() is None, "vesk_viewer ended by itself with status %s" % process.poll())
                shown = window_icons(env, windows)
                check(sorted(shown) == [16, 32], "the window's icon sizes are %s, not 16 and 32" % sorted(shown))
                for size, pixels in icons.items():
                    check(shown.get(size) == pixels,
                          "the installed %dx%d icon differs from the window's own icon" % (size, size))
        finally:
            process.kill()
            process.wait()
        loaded = fonts_loaded()
        check(any(os.path.realpath(p) == os.path.realpath(fonts) for p in loaded),
              "vesk_viewer did not load %s; fontconfig loaded %s" % (fonts, loaded))

        step("gio open, as a double-click on a .dcm file does")
        share = os.path.join(root, "usr/share")
        run(["update-mime-database", os.path.join(share, "mime")], "build the package's MIME database")
        run(["update-desktop-database", os.path.join(share, "applications")], "build the package's desktop database")
        home = os.path.join(scratch, "home")
        for sub in ("data", "config", "xdg"):
            os.makedirs(os.path.join(home, sub))
        # Only the package's share folder: the type and the program come from it alone.
        desktop_env = {
            "PATH": os.path.join(root, "usr/bin") + ":/usr/bin:/bin",
            "DISPLAY": display.name,
            "HOME": home,
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_CONFIG_DIRS": os.path.join(home, "xdg"),
            "XDG_DATA_DIRS": share,
            **no_bus,
        }
        scan = os.path.join(scratch, "scan.dcm")
        shutil.copy(args.sample, scan)
        by_magic = os.path.join(scratch, "scan")  # the DICM prefix, no name
        shutil.copy(args.sample, by_magic)
        by_name = os.path.join(scratch, "zeros.dcm")  # the name, no DICM prefix
        with open(by_name, "wb") as f:
            f.write(bytes(300))
        p = run(["gio", "mime", "application/dicom"], "gio mime application/dicom", env=desktop_env)
        check(b"vesk_viewer.desktop" in p.stdout.split(b"\n", 1)[0],
              "the default program for application/dicom is not vesk_viewer.desktop: %s" % p.stdout.decode())
        for path in (scan, by_magic, by_name):
            p = run(["gio", "info", "-a", "standard::content-type", path], "gio info " + path, env=desktop_env)
            check(b"standard::content-type: application/dicom\n" in p.stdout,
                  "%s is not application/dicom: %s" % (os.path.basename(path), p.stdout.decode()))
        # The program gio starts keeps gio's output: a file, not a pipe that would stay open.
        with open(os.path.join(scratch, "gio-open.log"), "wb") as log:
            opened = subprocess.run(["gio", "open", scan], env=desktop_env, stdin=subprocess.DEVNULL, stdout=log,
                                    stderr=subprocess.STDOUT, timeout=COMMAND_TIMEOUT)
        check(opened.returncode == 0, "gio open exited with %d: %s" % (
            opened.returncode, read(os.path.join(scratch, "gio-open.log")).decode(errors="replace")))
        windows = find_windows(env, "gio open " + scan)
        # The program's process id is on its window from the start; wait for
        # it all the same rather than read it once.
        launched = wait_for(lambda: window_pids(env, windows), WINDOW_TIMEOUT) or set()
        if check(len(launched) == 1, "gio open: windows of %d processes, not 1" % len(launched)):
            pid = next(iter(launched))
            try:
                exe = os.readlink("/proc/%d/exe" % pid)
                argv = read("/proc/%d/cmdline" % pid).split(b"\0")[:-1]
            except OSError as error:
                exe, argv = None, [str(error)]
            check(exe == viewer, "gio open started %s, not %s" % (exe, viewer))
            check(argv[1:] == [scan.encode()], "gio open started vesk_viewer with %r, not [%r]" % (argv[1:], scan))
    finally:
        for pid in launched:
            end_process(pid)
        display.close()


# The two tests.

def test_install(args, scratch):
    prefix = os.path.join(scratch, "prefix")
    step("cmake --install %s --prefix %s" % (args.build, prefix))
    run(["cmake", "--install", args.build, "--prefix", prefix], "install")
    moved = os.path.join(scratch, "moved")
    os.rename(prefix, moved)

    check_file_list(files_under(moved), expected_files(args), "the install")
    check_copies(moved, args)
    check_no_tree_paths(moved, [args.build, args.source, prefix], scratch)

    step("the installed vesk_dump")
    reference = subprocess.run([os.path.join(args.build, "dump", "vesk_dump"), args.sample],
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, timeout=30).stdout
    check_dump(os.path.join(moved, "bin/vesk_dump"), args.sample, "installed", reference)

    step("the consumer project against the install, with CMake and with pkg-config")
    build_consumer(args, moved, scratch, "the install")
    build_with_pkg_config(args, moved, scratch, "the install")
    compile_headers_alone(args, moved, scratch, "the install")
    check_readme(args)
    for package in ("vesk", "libvesk-dev"):
        check_copyright(moved, package, args)

    step("man pages, desktop entry, MIME type, icons")
    check_man_pages(moved, args, scratch, reference)
    if args.viewer:
        check_desktop_and_mime(moved, scratch)
        icons = check_icons(moved)
        check(sorted(icons) == [16, 32], "icons found: %s" % sorted(icons))


def dependency_packages(program):
    """{library: Debian package holding it} for the shared libraries that
    `program` names itself (not those of its libraries)."""
    dynamic = run(["readelf", "-d", "-W", program], "readelf -d " + program).stdout.decode()
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]", dynamic)
    paths = dict(re.findall(r"^\s*(\S+) => (/\S+)", run(["ldd", program], "ldd " + program).stdout.decode(), re.M))
    packages = {}
    for name in needed:
        owner = None
        path = paths.get(name)
        if path:
            candidates = [path, os.path.realpath(path)]
            candidates += [c.replace("/usr/lib/", "/lib/", 1) for c in candidates if c.startswith("/usr/lib/")]
            candidates += [c.replace("/lib/", "/usr/lib/", 1) for c in candidates if c.startswith("/lib/")]
            for candidate in candidates:
                p = subprocess.run(["dpkg", "-S", candidate], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
                if p.returncode == 0:
                    owner = p.stdout.decode().split(":", 1)[0]
                    break
        packages[name] = owner
    return packages


def package_fields(deb):
    fields = {}
    for line in run(["dpkg-deb", "-f", deb], "dpkg-deb -f").stdout.decode().split("\n"):
        if ": " in line and not line.startswith(" "):
            key, value = line.split(": ", 1)
            fields[key] = value
    return fields


def names(field):
    return {re.split(r"[ (]", d.strip())[0] for d in field.split(",") if d.strip()}


def test_package(args, scratch):
    out = os.path.join(scratch, "out")
    step("cpack -G DEB -B %s" % out)
    run(["cpack", "-G", "DEB", "--config", os.path.join(args.build, "CPackConfig.cmake"), "-B", out],
        "cpack", cwd=scratch, timeout=600)
    arch = run(["dpkg", "--print-architecture"], "dpkg --print-architecture").stdout.decode().strip()
    debs = sorted(os.path.basename(p) for p in glob.glob(os.path.join(out, "*.deb")))
    wanted = sorted("%s_%s_%s.deb" % (package, args.version, arch) for package in ("vesk", "libvesk-dev"))
    if not check(debs == wanted, "cpack wrote %s, not %s" % (debs, wanted)):
        raise Fatal("no packages to check")
    root = os.path.join(scratch, "root")
    depends = set()
    for package in ("vesk", "libvesk-dev"):
        deb = os.path.join(out, "%s_%s_%s.deb" % (package, args.version, arch))
        step("the fields and files of " + package)
        fields = package_fields(deb)
        for key, value in (("Package", package), ("Version", args.version), ("Architecture", arch)):
            check(fields.get(key) == value, "%s's %s is %r, not %r" % (package, key, fields.get(key), value))
        check(fields.get("Maintainer") and "@" in fields.get("Maintainer"), "%s names no maintainer address" % package)
        check(fields.get("Description"), "%s has no description" % package)
        if package == "vesk":
            depends = names(fields.get("Depends", ""))
            check("fonts-ipafont-gothic" in names(fields.get("Recommends", "")) or not args.viewer,
                  "vesk does not recommend fonts-ipafont-gothic: Recommends: %s" % fields.get("Recommends"))
        else:
            check(not fields.get("Depends") and not fields.get("Recommends"),
                  "libvesk-dev depends on something at run time: %s" % fields.get("Depends"))

        listing = run(["dpkg-deb", "-c", deb], "dpkg-deb -c").stdout.decode().split("\n")
        files = {}
        for line in listing:
            parts = line.split()
            if len(parts) >= 6 and parts[0].startswith("-"):
                files[parts[5][2:] if parts[5].startswith("./") else parts[5]] = (parts[0], parts[1])
        check_file_list(set(files), {"usr/" + f for f in expected_files(args, package)}, package)
        for path, (mode, owner) in sorted(files.items()):
            want = "-rwxr-xr-x" if path.startswith("usr/bin/") else "-rw-r--r--"
            check(mode == want and owner == "root/root",
                  "%s in %s is %s %s, not %s root/root" % (path, package, mode, owner, want))
        run(["dpkg", "-x", deb, root], "dpkg -x " + package)
        check_copyright(os.path.join(root, "usr"), package, args)

    check_copies(os.path.join(root, "usr"), args)
    check_no_tree_paths(os.path.join(root, "usr"), [args.build, args.source, out], scratch)

    programs = ["vesk_dump", "vesk_png"] + (["vesk_viewer"] if args.viewer else [])
    for program in programs:
        path = os.path.join(root, "usr/bin", program)
        sections = run(["readelf", "-S", "-W", path], "readelf -S " + program).stdout
        check(b".debug_info" not in sections, "%s in the package is not stripped" % program)
        needed = dependency_packages(path)
        check(needed, "%s names no shared library" % program)
        undeclared = sorted("%s (%s)" % (library, owner) for library, owner in needed.items() if owner not in depends)
        check(not undeclared, "%s needs libraries of packages that vesk's Depends does not name: %s" % (
            program, ", ".join(undeclared)))

    step("vesk_dump and vesk_png from the unpacked package")
    check_dump(os.path.join(root, "usr/bin/vesk_dump"), args.sample, "unpacked")
    check_png(os.path.join(root, "usr/bin/vesk_png"), args.sample, scratch, "unpacked")
    step("the consumer project against the unpacked packages, with CMake and with pkg-config")
    build_consumer(args, os.path.join(root, "usr"), scratch, "the unpacked package")
    build_with_pkg_config(args, os.path.join(root, "usr"), scratch, "the unpacked package")

    if args.viewer:
        icons = check_icons(os.path.join(root, "usr"))
        check_viewer(root, args, scratch, icons)
    else:
        print("vesk_viewer is not built here (no wxWidgets): its checks are left out", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["install", "package"])
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--libdir", required=True)
    parser.add_argument("--build-type", default="")
    parser.add_argument("--viewer", type=int, choices=[0, 1], required=True)
    parser.add_argument("--version", required=True)
    # The consumer's compiler, which need not be the one that built the
    # libraries.
    parser.add_argument("--consumer-cxx", default="c++")
    args = parser.parse_args()
    args.build = os.path.realpath(args.build)
    args.source = os.path.realpath(args.source)
    args.sample = os.path.join(args.source, "samples", "phantom.dcm")

    scratch = tempfile.mkdtemp(prefix="vesk-%s-test-" % args.mode)
    try:
        (test_install if args.mode == "install" else test_package)(args, scratch)
    except Fatal as error:
        fail(str(error))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if failures:
        print("\n%d failure(s) in the %s test:" % (len(failures), args.mode))
        for f in failures:
            print("  - " + f.split("\n", 1)[0])
        return 1
    print("%s test passed" % args.mode)
    return 0


if __name__ == "__main__":
    sys.exit(main())
