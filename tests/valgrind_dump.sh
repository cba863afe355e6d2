#!/bin/bash
# vesk_dump under valgrind over every file of Debian's python3-pydicom data
# and a few hostile files made here: no memory error and no leak anywhere.
#   valgrind_dump.sh VESK_DUMP
set -euo pipefail
dump=$1
data=/usr/lib/python3/dist-packages/pydicom/data
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 2; }
[ -d "$data" ] || { echo "python3-pydicom's data is missing: $data" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

python3 - "$scratch" <<'PY'
import struct, sys
out = sys.argv[1]
def element(g, e, value=b''):
    return struct.pack('<HHI', g, e, len(value)) + value
# Sequences nested far deeper than the parser follows.
deep = bytearray()
for _ in range(5000):
    deep += struct.pack('<HHI', 0x0008, 0x1140, 0xFFFFFFFF) + struct.pack('<HHI', 0xFFFE, 0xE000, 0xFFFFFFFF)
open(f'{out}/deep.dcm', 'wb').write(deep)
# A value declaring far more bytes than the file holds.
open(f'{out}/huge.dcm', 'wb').write(struct.pack('<HHI', 0x7FE0, 0x0010, 0x7FFFFFFF) + b'\0' * 64)
# Tags out of order, each forcing a search.
shuffled = bytearray(element(0x0010, 0x0010, b'AB'))
for e in range(20000):
    shuffled += element(0x0008, (e * 7919) % 65536)
open(f'{out}/shuffled.dcm', 'wb').write(shuffled)
PY

run() {
  valgrind -q --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect,possible \
    --errors-for-leak-kinds=definite,indirect,possible "$dump" "$1" >/dev/null 2>"$1.valgrind" ||
    [ $? -ne 99 ] && return 0
  echo "FAIL $1"; cat "$1.valgrind"; return 1
}

mapfile -d '' files < <(find "$data" -type f ! -name '*.py' ! -name '*.pyc' ! -name '*.json' ! -name '*.txt' \
  ! -name '*.md' ! -name '*.dump' ! -name '*.gz' ! -name README -print0)
i=0
for f in "${files[@]}"; do cp "$f" "$scratch/corpus-$((i++))"; done
export -f run
export dump
failed=0
find "$scratch" -maxdepth 1 -type f ! -name '*.valgrind' -print0 |
  xargs -0 -P "$(nproc)" -I{} bash -c 'run "$@"' _ {} || failed=1
count=$(find "$scratch" -maxdepth 1 -type f -name '*.valgrind' | wc -l)
if ((failed)); then echo "valgrind: errors or leaks in vesk_dump"; exit 1; fi
echo "valgrind: $count files, no error and no leak"
