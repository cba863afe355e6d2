#!/bin/bash
# Builds the decoding benchmark in Release and times JPEG lossless frames by
# size beside dcmdjpeg: 16-bit grey of 512 x 512 to 4096 x 4096 (32, 16, 8
# and 4 frames; 12 bits stored, and all 16 with more noise), 8-bit grey and
# 8-bit RGB of 2048 x 2048; ramps with a disc and noise, compressed by
# gdcmconv --jpeg (selection value 1) and by dcmcjpeg +el +sv 7. dcmdjpeg's
# time a frame is the best of three runs, the whole program's time over the
# frames; the ratio is dcmdjpeg's time over ours:
#   bash bench/lossless.sh
# VESK_BENCH_BUILD names another build folder than build-release.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/release_build.sh" decode_bench
inputs=$(mktemp -d)
trap 'rm -rf "$inputs"' EXIT
cd "$inputs"
/usr/bin/python3 - <<'PY'
import numpy as np
import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian

def write(name, size, frames, bits, allocated=16, samples=1, noise=None):
    rng = np.random.default_rng(1)
    top = (1 << bits) - 1
    y, x = np.mgrid[0:size, 0:size]
    ramp = (x + y) * (top * 0.6) / (2 * size) + top * 0.1
    pictures = []
    for f in range(frames):
        disc = (x - size / 3 - f * size / (3 * frames)) ** 2 + (y - size / 2) ** 2 < (size / 4) ** 2
        grey = np.clip(ramp + disc * top * 0.25 + rng.normal(0, noise or top / 400 + 2, (size, size)), 0, top)
        pictures.append(np.stack([grey, grey * 0.8, top - grey], -1) if samples == 3 else grey)
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = "1.2.840.10008.5.1.4.1.1.7"
    meta.MediaStorageSOPInstanceUID = "1.2.826.0.1.3680043.2.1143.2"
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = Dataset()
    ds.file_meta = meta
    ds.is_little_endian, ds.is_implicit_VR = True, False
    ds.SOPClassUID, ds.SOPInstanceUID = meta.MediaStorageSOPClassUID, meta.MediaStorageSOPInstanceUID
    ds.Modality, ds.PatientName = "OT", "BENCH^LOSSLESS"
    ds.Rows = ds.Columns = size
    ds.NumberOfFrames = frames
    ds.SamplesPerPixel = samples
    ds.PhotometricInterpretation = "RGB" if samples == 3 else "MONOCHROME2"
    if samples == 3:
        ds.PlanarConfiguration = 0
    ds.BitsAllocated, ds.BitsStored, ds.HighBit, ds.PixelRepresentation = allocated, bits, bits - 1, 0
    ds.PixelData = np.array(pictures).astype(np.uint16 if allocated == 16 else np.uint8).tobytes()
    ds.save_as(name, write_like_original=False)

for size, frames in ((512, 32), (1024, 16), (2048, 8), (4096, 4)):
    write(f"grey12_{size}.dcm", size, frames, 12)
    write(f"grey16_{size}.dcm", size, frames, 16)
write("grey8_2048.dcm", 2048, 8, 8, allocated=8)
write("rgb8_2048.dcm", 2048, 4, 8, allocated=8, samples=3)
PY
files=()
for raw in grey12_512 grey16_512 grey12_1024 grey16_1024 grey12_2048 grey16_2048 grey12_4096 grey16_4096 \
  grey8_2048 rgb8_2048; do
  gdcmconv --jpeg "$raw.dcm" "sv1_$raw.dcm"
  dcmcjpeg -q +el +sv 7 "$raw.dcm" "sv7_$raw.dcm"
  rm "$raw.dcm"
  files+=("sv1_$raw.dcm" "sv7_$raw.dcm")
done
"$build/bench/decode_bench" "${files[@]}" >ours.txt
printf '%-24s %-21s %9s %9s %6s\n' file frame "vesk ms" "dcmtk ms" ratio
for f in "${files[@]}"; do
  frames=$(dcmdump +P NumberOfFrames "$f" | sed 's/.*\[\([0-9]*\)\].*/\1/')
  best=
  for _ in 1 2 3; do
    start=$(date +%s%N)
    dcmdjpeg "$f" raw.dcm
    took=$(($(date +%s%N) - start))
    [ -z "$best" ] || [ "$took" -lt "$best" ] && best=$took
  done
  awk -v f="$f" -v ns="$best" -v frames="$frames" '$1 == f {
    ours = $(NF - 3)
    printf "%-24s %-21s %9.2f %9.2f %6.2f\n", f, $3 " " $4 " " $5 " bits", ours, ns / frames / 1e6, ns / frames / 1e6 / ours
  }' ours.txt
done
