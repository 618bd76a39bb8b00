#!/usr/bin/env bash
# Puts the engine's files into their layer folders and rewrites the include
# paths that name them. Every step is skipped once done, so the script can be
# run again after a rebase to move files that other branches added or
# changed under their old paths. Usage: scripts/layer-moves.sh
set -euo pipefail
cd "$(dirname "$0")/.."

# Files whose include paths changed, as sed expressions.
rewrites=()

# Moves one file (tracked or not) unless it is already in place.
move() {
  local from=$1 to=$2
  if [[ -e $from && ! -e $to ]]; then
    mkdir -p "$(dirname "$to")"
    if git ls-files --error-unmatch "$from" >/dev/null 2>&1; then
      git mv "$from" "$to"
    else
      mv "$from" "$to"
    fi
  fi
  case $from in
    *.h) rewrites+=("-e" "s#\"${from}\"#\"${to}\"#g") ;;
  esac
}

# Moves a header and its source.
move_pair() {
  move "$1.h" "$2.h"
  move "$1.cpp" "$2.cpp"
}

# Helpers of every layer.
for name in digest setting_cipher text_codecs path_helpers xml_helpers xml_load png_encoding engine_resources; do
  move_pair engine/document/$name engine/core/$name
done
# The process settings and the machine it runs on.
for name in global_info runtime_info registry_text machine_identity; do
  move_pair engine/document/$name engine/env/$name
done
# The font catalogue of a document.
for name in mv_font fonts_enum font_average_size; do
  move_pair engine/document/$name engine/fonts/$name
done
# The printers of this machine, their drivers and resident fonts.
move engine/document/prn_device_font.h engine/printers/prn_device_font.h
move engine/document/prn_device_font_tables.cpp engine/printers/prn_device_font_tables.cpp
move_pair engine/document/printer_functions engine/printers/printer_functions
for name in known_drivers mv_prn printer_enum spooler_timeout; do
  move_pair engine/print/$name engine/printers/$name
done
# Page, label and data-connection formats.
for name in page_format label_format database_format; do
  move_pair engine/document/$name engine/format/$name
done
# The screen view.
move_pair engine/document/view_info engine/view/view_info
# A layer holds label objects; its script update runs on them.
move_pair engine/document/label_layer engine/objects/label_layer
move engine/data/script_evaluation.cpp engine/objects/label_layer_script.cpp
# Data-file helpers beside the text data file they use.
move_pair engine/document/engine_helpers engine/data/engine_helpers
# The data providers and their tables belong to the service side.
move_pair engine/data/data_provider engine/service/data_provider
move_pair engine/data/field_table engine/service/field_table
# Document members defined where the document is.
move engine/data/named_variables.cpp engine/document/named_variables.cpp
# Choosing a printer and printing a document need the print processors.
move engine/document/document_printer.cpp engine/print/document_printer.cpp
# Reed-Solomon arithmetic is shared with the Han Xin library.
move_pair engine/barcode/reed_solomon hsencode/reed_solomon

# Tests follow their sources.
for name in digest setting_cipher text_codecs path_helpers xml_helpers png_encoding; do
  move tests/engine/document/${name}_test.cpp tests/engine/core/${name}_test.cpp
done
for name in machine_identity global_info; do
  move tests/engine/document/${name}_test.cpp tests/engine/env/${name}_test.cpp
done
move tests/engine/document/fonts_catalogue_test.cpp tests/engine/fonts/fonts_catalogue_test.cpp
move tests/engine/document/prn_device_font_test.cpp tests/engine/printers/prn_device_font_test.cpp
move tests/engine/document/printer_functions_test.cpp tests/engine/printers/printer_functions_test.cpp
for name in printer_catalogue printer_catalogue_cups known_driver; do
  move tests/engine/print/${name}_test.cpp tests/engine/printers/${name}_test.cpp
done
move tests/engine/document/view_info_test.cpp tests/engine/view/view_info_test.cpp
move tests/engine/document/engine_helpers_test.cpp tests/engine/data/engine_helpers_test.cpp
move tests/engine/data/named_variables_test.cpp tests/engine/document/named_variables_test.cpp
move tests/engine/data/field_table_test.cpp tests/engine/service/field_table_test.cpp
move tests/engine/barcode/reed_solomon_test.cpp tests/hsencode/reed_solomon_test.cpp

if ((${#rewrites[@]})); then
  git ls-files -z -- engine hsencode tests bench examples platform |
    { grep -zE '\.(h|cpp|c)$' || true; } | xargs -0 -r sed -i "${rewrites[@]}"
  # Files not yet tracked (added by the moves above from untracked ones).
  git ls-files -z --others --exclude-standard -- engine hsencode tests bench examples |
    { grep -zE '\.(h|cpp|c)$' || true; } | xargs -0 -r sed -i "${rewrites[@]}"
fi

# Printer selection and printing left the document for the print layer, and
# the document holds its processor through the document-side base: calls in
# tests, benchmarks and fuzz targets follow.
callers=$(git ls-files -- tests bench examples | grep -E '\.(h|cpp)$' |
  xargs -r grep -lE '[A-Za-z_.]+(\.|->)(SetPrinterName|Print|SelectPrinterModel|CreatePrinterDriver)\(|\.m_processor->|\*[A-Za-z_.]+\.m_processor\b' || true)
if [[ -n $callers ]]; then
  perl -pi -e '
    s/\b([\w.]+)\.Print\(\)/PrintDocument($1)/g;
    s/\b([\w.]+)\.Print\(/PrintDocument($1, /g;
    s/\b([\w.]+)\.SetPrinterName\(/SetPrinterName($1, /g;
    s/\b([\w.]+)\.SelectPrinterModel\(\)/SelectPrinterModel($1)/g;
    s/\b([\w.]+)\.CreatePrinterDriver\(\)/CreatePrinterDriver($1)/g;
    s/\b([\w.]+)\.m_processor->/DocumentProcessor($1)->/g;
    s/\*([\w.]+)\.m_processor\b/*DocumentProcessor($1)/g;
  ' $callers
  for file in $callers; do
    grep -q '"engine/print/document_printer.h"' "$file" ||
      perl -0pi -e 's/(#include "engine\/[^\n]*\n)/$1#include "engine\/print\/document_printer.h"\n/' "$file"
  done
fi
