#!/bin/bash
# Retakes docs/screenshot.png: the window test that shows the bundled sample,
# run alone, with its screenshot sent to the documentation instead of the
# current folder. Needs the window tests' packages (tools/quickstart.sh test).
# Usage: tools/refresh_screenshot.sh [PATH_TO_VESK_VIEWER]   (default build/viewer/vesk_viewer)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
viewer=$(realpath -m "${1:-$root/build/viewer/vesk_viewer}")
[ -x "$viewer" ] || { echo "$0: no viewer at $viewer; build it first" >&2; exit 1; }

VESK_SCREENSHOT=$root/docs/screenshot.png \
  exec python3 "$root/tests/gui/viewer_gui_test.py" "$viewer" "$root" -k test_command_line
