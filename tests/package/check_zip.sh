#!/bin/sh
# Checks the zip that `cpack` made in build/w32: both programs, both manuals as text, and the
# example jobs with CR LF line ends.
# Usage: check_zip.sh VERSION (from the top of the source tree)
set -eu
version=$1
zip=build/w32/hatchlet-$version-w32.zip
fail() { echo "check_zip: $*" >&2; exit 1; }
command -v unzip >/dev/null 2>&1 || { echo "check_zip: unzip not found, skipped"; exit 77; }
[ -f "$zip" ] || fail "no $zip"
work=$(mktemp -d "${TMPDIR:-/tmp}/hatchlet-zip-XXXXXX")
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work"
top=$work/hatchlet-$version-w32
for file in hatchlet.exe hatchlet-check.exe hatchlet.txt hatchlet-check.txt examples/daily.cfg \
            examples/common.inc examples/flags/README; do
  [ -f "$top/$file" ] || { (cd "$work" && find . -type f); fail "$file is not in the zip"; }
done
# Every line of a config ends in CR LF, as the Windows build reads it.
if tr -d '\r' <"$top/examples/daily.cfg" | cmp -s - "$top/examples/daily.cfg"; then
  fail "examples/daily.cfg has no CR LF line ends"
fi
echo "check_zip: $(basename "$zip") is good"
