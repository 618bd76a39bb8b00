#!/usr/bin/env bash
# Makes seed workbooks for the workbook reader fuzz targets with LibreOffice:
# small .xlsx and .xls files (text, numbers, dates, a formula, a used range
# that starts at C3, two sheets) in <folder>/xlsx and <folder>/xls.
# Usage: tests/fuzz/make_workbook_seeds.sh <folder>
set -euo pipefail
out=${1:?usage: make_workbook_seeds.sh <folder>}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out/xlsx" "$out/xls"
printf 'code,name,when,n\n000123,苹果,2024-03-05,=2*3\nKV-2,"a,b",1999-12-31,1.5\n' >"$work/plain.csv"
printf ',,\n,,\n,,x,y\n,,1,2\n' >"$work/offset.csv"
for csv in "$work"/*.csv; do
  soffice -env:UserInstallation="file://$work/profile" --headless --norestore \
    --infilter="CSV:44,34,76,1,1/2/2/2/3/5/4/1" --convert-to xlsx --outdir "$out/xlsx" "$csv" >/dev/null
done
for book in "$out"/xlsx/*.xlsx; do
  soffice -env:UserInstallation="file://$work/profile" --headless --norestore \
    --convert-to xls --outdir "$out/xls" "$book" >/dev/null
done
