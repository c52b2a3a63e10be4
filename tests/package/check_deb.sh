#!/bin/sh
# Builds the Debian package from a host build tree, checks its control data and contents, and
# runs the program it installs from a staging root.
# Usage: check_deb.sh BUILD_DIR VERSION MANPAGE
set -eu
build=$1 version=$2 manpage=$3

if ! command -v dpkg-deb >/dev/null 2>&1; then
  echo "check_deb: dpkg-deb not found, skipped"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/hatchlet-deb-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "check_deb: $*" >&2; exit 1; }

# Packages go to the scratch directory, not into the build tree.
(cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
set -- "$work"/out/hatchlet_"$version"_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "expected one hatchlet_${version}_ARCH.deb, found: $*"
deb=$1

dpkg-deb --info "$deb" >"$work/info"
for field in "Package: hatchlet" "Version: $version" "Section: comm" \
             "Maintainer: Hatchlet developers"; do
  grep -qx " $field" "$work/info" || { cat "$work/info"; fail "no '$field' in the control data"; }
done
# Debian style: a synopsis on the Description line, then an indented longer text.
sed -n '/^ Description: ./,$p' "$work/info" | sed -n 2p | grep -q '^  [^ ]' ||
  { cat "$work/info"; fail "the description has no synopsis line and long text"; }

dpkg-deb --contents "$deb" >"$work/contents"
for path in ./usr/bin/hatchlet ./usr/share/man/man1/hatchlet.1.gz; do
  grep -q " $path\$" "$work/contents" || { cat "$work/contents"; fail "$path is not in the package"; }
done
grep -q '^-rwxr-xr-x root/root .* \./usr/bin/hatchlet$' "$work/contents" ||
  fail "usr/bin/hatchlet is not an executable owned by root"

dpkg-deb -x "$deb" "$work/root"
gzip -dc "$work/root/usr/share/man/man1/hatchlet.1.gz" | cmp -s - "$manpage" ||
  fail "the packaged manual page is not the built one"

# The installed program, run with no argument, shows its banner and usage.
status=0
"$work/root/usr/bin/hatchlet" >"$work/stdout" 2>"$work/stderr" || status=$?
printf 'Hatchlet [LNX] v%s.stillwater started:\r\nusage: hatchlet.exe config1 [config2 [config3 [...]]]\r\n\r\n' \
  "$version" >"$work/expected"
cmp -s "$work/stdout" "$work/expected" || { od -c "$work/stdout"; fail "wrong output from the installed program"; }
[ ! -s "$work/stderr" ] || { cat "$work/stderr"; fail "the installed program wrote to standard error"; }
[ "$status" -eq 254 ] || fail "exit code $status from the installed program, expected 254"
echo "check_deb: $(basename "$deb") is good"
