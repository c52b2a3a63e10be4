#!/bin/sh
# Each manual page must render without a single warning from groff and, when installed, mandoc.
# Usage: lint_manpage.sh MANPAGE...
set -eu
checked=
for page in "$@"; do
  checked=
  if command -v groff >/dev/null 2>&1; then
    out=$(groff -man -ww -z "$page" 2>&1) || { echo "$page: $out"; exit 1; }
    [ -z "$out" ] || { echo "$page: groff: $out"; exit 1; }
    checked="$checked groff"
  fi
  if command -v mandoc >/dev/null 2>&1; then
    out=$(mandoc -T lint -W all "$page" 2>&1) || { echo "$page: $out"; exit 1; }
    [ -z "$out" ] || { echo "$page: mandoc: $out"; exit 1; }
    checked="$checked mandoc"
  fi
  [ -n "$checked" ] || { echo "lint_manpage: neither groff nor mandoc found, skipped"; exit 77; }
done
echo "lint_manpage: $# pages clean for$checked"
