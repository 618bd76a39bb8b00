#!/usr/bin/env bash
# Runs every fuzz target of a clang build for a short fixed number of inputs
# on its seed corpus, so that a target that broke (it no longer starts, or an
# input of its corpus or a few mutations of it crash it) fails the test run.
# The seeds are copied into a scratch folder first, so the new inputs a
# target keeps never land in the source tree; the mutations start from a
# fixed seed, so a failure repeats.
# Usage: tests/fuzz/smoke_run.sh BUILD_TESTS_FOLDER [RUNS]
set -uo pipefail

bin=$(cd "${1:?usage: smoke_run.sh BUILD_TESTS_FOLDER [RUNS]}" && pwd)
runs=${2:-200}
here=$(cd "$(dirname "$0")" && pwd)
fixtures="$here/../fixtures"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kvz-fuzz-smoke-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

"$here/make_picture_seeds.sh" "$scratch/picture-seeds" >/dev/null

# Each target with the folders its seeds come from; none for the targets
# that start from the empty input. The workbook seeds were made with
# make_workbook_seeds.sh (LibreOffice), once, so that this run needs no
# office suite. The .xls that libfreexl overruns its buffers on
# (fixtures/workbooks/library_overrun.xls) is no seed: its fault is the one
# the .xls target steers past.
declare -A seeds=(
  [data_file_fuzz]="$fixtures/data"
  [picture_reader_fuzz]="$scratch/picture-seeds"
  [print_job_fuzz]="$fixtures/templates"
  [rest_reply_fuzz]="$here/rest_reply_corpus"
  [script_parser_fuzz]="$here/script_corpus"
  [template_numbers_fuzz]="$here/template_numbers_corpus"
  [template_reader_fuzz]="$fixtures/templates"
  [text_records_fuzz]="$fixtures/data"
  [xls_reader_fuzz]="$here/workbook_seeds/xls"
  [xlsx_reader_fuzz]="$here/workbook_seeds/xlsx"
)

# The .xls target steers past libfreexl's known overrun (a directory entry
# name longer than an entry holds), so it is mutated like every other.
declare -A runs_of=()

# The dictionaries of the targets that have one: tokens that steer the
# mutations into the input's grammar.
declare -A dicts=([rest_reply_fuzz]="$here/json.dict" [xls_reader_fuzz]="$here/xls.dict")

failed=()
for source in "$here"/*_fuzz.cpp; do
  name=$(basename "$source" .cpp)
  target="$bin/$name"
  if [[ ! -x "$target" ]]; then
    echo "fuzz smoke: $name was not built"
    failed+=("$name")
    continue
  fi
  if [[ ! -v "seeds[$name]" ]]; then
    echo "fuzz smoke: $name has no seed corpus listed in $0"
    failed+=("$name")
    continue
  fi
  corpus="$scratch/$name"
  mkdir -p "$corpus"
  for from in ${seeds[$name]}; do cp -r "$from"/. "$corpus"/; done
  log="$scratch/$name.log"
  start=$SECONDS
  dict=()
  [[ -v "dicts[$name]" ]] && dict=(-dict="${dicts[$name]}")
  (cd "$scratch" && "$target" -runs="${runs_of[$name]:-$runs}" -seed=1 -timeout=120 -rss_limit_mb=4096 \
    "${dict[@]}" -artifact_prefix="$scratch/$name-" "$corpus") >"$log" 2>&1
  status=$?
  if ((status == 0)); then
    echo "fuzz smoke: $name ok ($((SECONDS - start)) s)"
  else
    echo "fuzz smoke: $name FAILED (exit $status); its log:"
    tail -n 60 "$log"
    failed+=("$name")
  fi
done

if ((${#failed[@]})); then
  echo "fuzz smoke: failed: ${failed[*]}"
  exit 1
fi
