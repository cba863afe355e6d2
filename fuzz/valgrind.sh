#!/bin/bash
# The decoders' fuzz targets built as plain programs (replay_TARGET, no
# sanitizer) under valgrind's memcheck, on the committed corpora
# fuzz/corpus/TARGET/: valgrind sees the writes of the codec libraries,
# which the sanitizers' builds do not instrument. Each input must give no
# memory error and no leak, end within the deadline, and stay within the
# memory bound: the targets' frames are at most 64 x 64 pixels, so what a
# frame costs beyond 64 MB is what the decoder let it claim. valgrind
# follows the child processes some decoders run the codec library in.
#   valgrind.sh BIN_DIR CORPUS_DIR
set -euo pipefail
bin=$1
corpus=$2
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "GNU time (Debian's time) is not installed" >&2; exit 2; }

export bin
export deadline=60 # seconds: valgrind runs some 50 times slower, and no frame may cost a second
export bound_kb=$((128 * 1024)) # peak resident size: valgrind's own some 60 MB, and the 64 MB a frame may cost beyond its layout

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export scratch

# Writes the input's outcome to $scratch/TARGET/NAME: "ok", or what went wrong
# followed by valgrind's report.
check() {
  local input=$1 target name out status=0
  target=$(basename "$(dirname "$input")")
  name=$(basename "$input")
  out=$scratch/$target/$name
  mkdir -p "$scratch/$target"
  /usr/bin/time -f %M -o "$out.rss" timeout "$deadline" valgrind -q --error-exitcode=99 --leak-check=full \
    --errors-for-leak-kinds=definite,indirect "$bin/replay_$target" "$input" >/dev/null 2>"$out.log" || status=$?
  local rss
  rss=$(tail -n 1 "$out.rss")
  if ((status == 99)); then
    echo "memory errors or leaks" >"$out"
  elif grep -Eq '^==[0-9]+== ' "$out.log"; then
    # A decoder's child process: its errors end it with valgrind's status,
    # which its caller takes for a refused frame; -q leaves errors alone in
    # the log.
    echo "memory errors or leaks in a child process" >"$out"
  elif ((status == 124)); then
    echo "still running after $deadline s" >"$out"
  elif ((status != 0)); then
    echo "status $status" >"$out"
  elif ((rss > bound_kb)); then
    echo "peak resident size $((rss / 1024)) MB" >"$out"
  else
    echo ok >"$out"
  fi
  [ "$(cat "$out")" = ok ] || cat "$out.log" >>"$out"
}
export -f check

find "$corpus" -mindepth 2 -maxdepth 2 -type f -print0 | xargs -0 -P "$(nproc)" -I{} bash -c 'check "$@"' _ {}

failed=0 count=0
for result in "$scratch"/*/*; do
  case $result in *.rss | *.log) continue ;; esac
  input=$(basename "$(dirname "$result")")/$(basename "$result")
  count=$((count + 1))
  outcome=$(head -n 1 "$result")
  if [ "$outcome" != ok ]; then
    echo "FAIL $input: $outcome"
    tail -n +2 "$result"
    failed=1
  fi
done
((count > 0)) || { echo "FAIL no input in $corpus"; exit 1; }
((failed == 0)) || exit 1
echo "valgrind: $count inputs, no memory error, leak, overrun of time or memory"
