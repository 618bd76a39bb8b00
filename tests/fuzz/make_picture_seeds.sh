#!/usr/bin/env bash
# Writes the seed inputs of picture_reader_fuzz into the folder given (one
# per reader: image blocks, embedded-picture streams, .bmp, .png, .tif and
# .jpg files) from the BMP, PNG, TIFF and JPEG fixtures. Usage: tests/fuzz/make_picture_seeds.sh /tmp/picture-seeds
set -euo pipefail
out=${1:?folder}
here=$(cd "$(dirname "$0")/../fixtures/images" && pwd)
mkdir -p "$out"
for f in "$here"/*.bmp; do
  name=$(basename "$f")
  { printf '\0'; cat "$f"; } > "$out/block-$name"
  { printf '\2'; cat "$f"; } > "$out/file-$name"
  python3 -c 'import sys, zlib, struct
d = open(sys.argv[1], "rb").read()
sys.stdout.buffer.write(b"\1" + struct.pack("<I", len(d)) + zlib.compress(d, 9))' "$f" > "$out/embedded-$name"
done
for f in "$here"/*.png; do
  { printf '\3'; cat "$f"; } > "$out/png-$(basename "$f")"
done
for f in "$here"/*.tif; do
  { printf '\4'; cat "$f"; } > "$out/tiff-$(basename "$f")"
done
# The JPEG whole and cut short (libjpeg warns, and reads it again).
for f in "$here"/*.jpg; do
  { printf '\5'; cat "$f"; } > "$out/jpeg-$(basename "$f")"
  { printf '\5'; head -c "$(($(stat -c %s "$f") / 2))" "$f"; } > "$out/jpeg-cut-$(basename "$f")"
done
