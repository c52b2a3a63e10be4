#!/bin/sh
# Checks the zip that `cpack` made in build/w32: both programs, both manuals as text, and the
# Windows example jobs with CR LF line ends. With wine, unpacks it into the drive of a fresh wine
# prefix and runs the examples from cmd.exe as the manual says, twice.
# Usage: check_zip.sh VERSION (from the top of the source tree)
set -eu
version=$1
zip=build/w32/hatchlet-$version-w32.zip
fail() { printf "check_zip: %s\n" "$*" >&2; exit 1; }
command -v unzip >/dev/null 2>&1 || { echo "check_zip: unzip not found, skipped"; exit 77; }
[ -f "$zip" ] || fail "no $zip"
work=$(mktemp -d "${TMPDIR:-/tmp}/hatchlet-zip-XXXXXX")
prefix=
cleanup() {
  if [ -n "$prefix" ]; then WINEPREFIX=$prefix wineserver -k </dev/null >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
unzip -q "$zip" -d "$work"
top=$work/hatchlet-$version-w32
for file in hatchlet.exe hatchlet-check.exe hatchlet.txt hatchlet-check.txt hatchlet-w32.txt \
            examples/daily.cfg \
            examples/common.cfg examples/weekly.cfg examples/monthly.cfg \
            examples/fake-processor.bat examples/run-examples.bat examples/files/nodelist.txt \
            examples/flags/README; do
  [ -f "$top/$file" ] || { (cd "$work" && find . -type f); fail "$file is not in the zip"; }
done
[ ! -e "$top/examples/fake-processor.sh" ] || fail "the host's fake-processor.sh is in the zip"
# The manuals speak of this build: its banner and its paths, never the host's.
for file in hatchlet.txt hatchlet-check.txt hatchlet-w32.txt; do
  if grep -n -F -e '[LNX]' -e '/var/' "$top/$file"; then
    fail "$file shows the Linux build's banner or paths"
  fi
  grep -q -F '[W32]' "$top/$file" || fail "$file shows no W32 banner"
done
# Every line of a config and a batch file ends in CR LF, as cmd.exe and the build read them; no
# name uses the host's separator, which the build takes for part of a file name.
for file in "$top"/examples/*.cfg "$top"/examples/*.bat; do
  if tr -d '\r' <"$file" | sed 's/$/\r/' | cmp -s - "$file"; then :; else
    fail "$(basename "$file") has a line without CR LF"
  fi
  if grep -En '^(filename|flagname|include)[[:space:]]+[^[:space:]]*/' "$file"; then
    fail "$(basename "$file") names a file with /"
  fi
done

if ! command -v wine >/dev/null 2>&1; then
  echo "check_zip: $(basename "$zip") is good (wine not found: the examples were not run)"
  exit 0
fi
# A fresh prefix, as a new user's machine: the zip unpacked into the root of its drive C:.
prefix=$work/wine
mkdir -p "$prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all
wineserver -p </dev/null >/dev/null 2>&1 || true
wine cmd /c exit </dev/null >/dev/null 2>&1
unzip -q "$zip" -d "$prefix/drive_c"
examples=$prefix/drive_c/hatchlet-$version-w32/examples
# As the Windows manual says: its command typed at a prompt (C:\>) in cmd.exe.
command=$(tr -d '\r' <"$top/hatchlet-w32.txt" | sed -n 's/^ *C:\\>\(.*run-examples\.bat\)$/\1/p')
[ -n "$command" ] || fail "hatchlet-w32.txt gives no command for run-examples.bat"
# What the manual shows the first run print, as it prints it.
shown=$(tr -d '\r' <"$top/hatchlet-w32.txt" |
        sed -n '/^    Hatchlet \[W32\]/,/^    done!$/s/^    //p')
[ -n "$shown" ] || fail "hatchlet-w32.txt shows no first run"
for run in 1 2; do
  out=$(cd "$prefix/drive_c" && wine cmd /c "$command" </dev/null 2>&1 |
        tr -d '\r') || fail "run $run: run-examples.bat failed:
$out"
  # The batch file runs the jobs twice: each job due today is sent in its first run alone.
  sent=$(tr -d "\r" 2>/dev/null <"$examples/sent.log" || true)
  due=daily
  case $(date +%a) in Mon | Wed | Fri) due="$due weekly" ;; esac
  case $(date +%d) in 01 | 15) due="$due monthly" ;; esac
  for job in daily weekly monthly; do
    case $job in daily) file=nodelist.txt ;; weekly) file=digest.zip ;; monthly) file=stats.txt ;; esac
    count=$(printf '%s\n' "$sent" | grep -c "sent files.$file to " || true)
    expected=0
    case " $due " in *" $job "*) expected=1 ;; esac
    [ "$count" = "$expected" ] || fail "run $run: $job sent $count times, not $expected:
$out"
    if [ "$expected" = 1 ]; then
      [ -f "$examples/flags/$job.flg" ] || fail "run $run: no flags\\$job.flg"
      second=${out#*== second run}
      case $second in *"$file had been already sent today"*) ;; *) fail "run $run: $job not already sent:
$out" ;; esac
    fi
  done
  first=${out%%== second run*}
  case $first in *"$shown"*) ;; *) fail "run $run: the first run is not as the manual shows:
$shown
--- it printed:
$out" ;; esac
done
echo "check_zip: $(basename "$zip") is good; its examples ran twice under wine ($due sent)"
