#!/bin/bash
# The scan of a folder of 1,000 CT slice files (512 x 512 16-bit, 0.5 MB
# each, page cache warm) into series: vesk::ScanStudy (bench/scan_bench)
# beside pydicom's dcmread(stop_before_pixels=True) over the same files,
# GDCM's gdcmscanner for the same keys, and dcmdump +P of those keys per
# file (DCMTK), each the median of RUNS runs (5 by default):
#   bash bench/scan.sh [RUNS]
set -euo pipefail
runs=${1:-5}
source "$(dirname "${BASH_SOURCE[0]}")/release_build.sh" scan_bench make_files
inputs=$(mktemp -d)
trap 'rm -rf "$inputs"' EXIT
"$build/bench/make_files" "$inputs" ct_series
folder=$inputs/ct_series
keys=(0020,000d 0020,000e 0008,0018 0020,0011 0008,103e 0008,0060 0020,0013 0020,0032 0020,0037 0020,1041
      0028,0008 0008,0032 0010,0010)

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
timed() {  # the wall seconds of one run of the command
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

ours_line=$("$build/bench/scan_bench" "$runs" "$folder")
ours=${ours_line%% s*}
pydicom=$(for _ in $(seq "$runs"); do
  /usr/bin/python3 - "$folder" <<'PY'
import os, sys, time, pydicom
folder = sys.argv[1]
names = [os.path.join(folder, n) for n in os.listdir(folder)]
start = time.perf_counter()
for name in names:
    pydicom.dcmread(name, stop_before_pixels=True)
print(time.perf_counter() - start)
PY
done | median)
gdcm_args=()
for k in "${keys[@]}"; do gdcm_args+=(-t "$k"); done
gdcmscanner -d "$folder" "${gdcm_args[@]}" >/dev/null 2>&1 || true
gdcm=$(for _ in $(seq "$runs"); do timed gdcmscanner -d "$folder" "${gdcm_args[@]}"; done | median)
dcmtk_args=()
for k in "${keys[@]}"; do dcmtk_args+=(+P "$k"); done
dcmtk=$(for _ in $(seq "$runs"); do
  timed bash -c 'for f in "$0"/*; do dcmdump -q "${@}" "$f"; done' "$folder" "${dcmtk_args[@]}"
done | median)

echo "scan of 1,000 CT slice files, median of $runs runs, page cache warm"
echo "vesk::ScanStudy   $ours_line"
printf 'pydicom           %.4f s   vesk / pydicom %.3f\n' "$pydicom" "$(echo "$ours / $pydicom" | bc -l)"
printf 'gdcmscanner       %.4f s   vesk / gdcmscanner %.3f\n' "$gdcm" "$(echo "$ours / $gdcm" | bc -l)"
printf 'dcmdump +P        %.4f s   vesk / dcmdump %.3f\n' "$dcmtk" "$(echo "$ours / $dcmtk" | bc -l)"
