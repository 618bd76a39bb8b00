#!/usr/bin/env bash
# Builds the libFuzzer target of the script parser with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer, outside the CMake build (which may use gcc).
#
#   tests/fuzz/build_script_parser_fuzz.sh [output folder, default build-fuzz]
#   build-fuzz/script_parser_fuzz -max_total_time=60 -max_len=4096 \
#       build-fuzz/script_corpus tests/fuzz/script_corpus
#
# The first folder given to the fuzzer collects new inputs; the second holds
# the seed scripts. A crash is written as crash-<hash> in the current folder;
# run the binary with that file as its only argument to reproduce it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$root/build-fuzz}
mkdir -p "$out/script_corpus"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -fno-omit-frame-pointer -I"$root" \
  "$root/tests/fuzz/script_parser_fuzz.cpp" "$root"/platform/script/*.cpp \
  "$root/platform/text/ustring.cpp" "$root/platform/text/codepage.cpp" \
  -o "$out/script_parser_fuzz"
echo "built $out/script_parser_fuzz"
