#!/bin/sh
# Checks the Debian package that `cmake --workflow --preset deb` made in build/deb: its control
# data, contents and changelog; what it installs, run from a staging root (the examples as README
# copies them); and, as root on a machine without the package, installed for real as README says:
# a job with a bare flag name gets its flag in /var/lib/hatchlet, another user's bare flag name
# stops the run while a flag name with a directory of that user's works, the systemd unit
# verifies, and purging leaves nothing.
# Usage: check_deb.sh VERSION (from the top of the source tree)
set -eu
version=$1
build=build/deb
state=/var/lib/hatchlet

if ! command -v dpkg-deb >/dev/null 2>&1; then
  echo "check_deb: dpkg-deb not found, skipped"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/hatchlet-deb-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "check_deb: $*" >&2; exit 1; }

set -- "$build"/hatchlet_"$version"_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "expected one hatchlet_${version}_ARCH.deb, found: $*"
deb=$1

dpkg-deb --info "$deb" >"$work/info"
for field in "Package: hatchlet" "Version: $version" "Section: comm"; do
  grep -qx " $field" "$work/info" || { cat "$work/info"; fail "no '$field' in the control data"; }
done
grep -q '^ Maintainer: [^<]* <[^@ ]*@[^> ]*>$' "$work/info" ||
  { cat "$work/info"; fail "the maintainer has no address"; }
# Debian style: a synopsis on the Description line, then an indented longer text.
sed -n '/^ Description: ./,$p' "$work/info" | sed -n 2p | grep -q '^  [^ ]' ||
  { cat "$work/info"; fail "the description has no synopsis line and long text"; }

dpkg-deb --contents "$deb" >"$work/contents"
for path in ./usr/bin/hatchlet ./usr/bin/hatchlet-check ./usr/share/man/man1/hatchlet.1.gz \
            ./usr/share/man/man1/hatchlet-check.1.gz ./usr/share/doc/hatchlet/copyright \
            ./usr/share/doc/hatchlet/changelog.gz ./usr/share/doc/hatchlet/examples/daily.cfg \
            ./var/lib/hatchlet/; do
  grep -q " $path\$" "$work/contents" || { cat "$work/contents"; fail "$path is not in the package"; }
done
for program in hatchlet hatchlet-check; do
  grep -q "^-rwxr-xr-x root/root .* \./usr/bin/$program\$" "$work/contents" ||
    fail "usr/bin/$program is not an executable owned by root"
done
# README tells other users that bare flag names go where only root may write.
grep -q "^drwxr-xr-x root/root .* \./var/lib/hatchlet/\$" "$work/contents" ||
  fail "var/lib/hatchlet is not a directory of root's that others may read"

dpkg-deb -x "$deb" "$work/root"
for page in hatchlet hatchlet-check; do
  gzip -dc "$work/root/usr/share/man/man1/$page.1.gz" | cmp -s - "$build/$page.1" ||
    fail "the packaged $page(1) is not the built one"
done

# The changelog: NEWS in Debian's form, its newest entry this version, compressed without a
# time stamp so that the package is the same whenever it is built.
changelog=$work/root/usr/share/doc/hatchlet/changelog.gz
gzip -dc "$changelog" >"$work/changelog" || fail "the changelog is not gzip data"
head -n 1 "$work/changelog" | grep -q "^hatchlet ($version) [a-z]*; urgency=[a-z]*\$" ||
  { head -n 3 "$work/changelog"; fail "the changelog does not begin with version $version"; }
if command -v dpkg-parsechangelog >/dev/null 2>&1; then
  dpkg-parsechangelog -l "$work/changelog" --all >"$work/parsed" 2>&1 ||
    { cat "$work/parsed"; fail "the changelog does not parse"; }
fi
[ "$(od -An -tx1 -j4 -N4 "$changelog" | tr -d ' ')" = 00000000 ] ||
  fail "the changelog's gzip header carries a time stamp"

# The installed program, run with no argument, shows its banner and usage.
status=0
"$work/root/usr/bin/hatchlet" >"$work/stdout" 2>"$work/stderr" || status=$?
printf 'Hatchlet [LNX] v%s.stillwater started:\r\nusage: hatchlet config1 [config2 [config3 [...]]]\r\n\r\n' \
  "$version" >"$work/expected"
cmp -s "$work/stdout" "$work/expected" || { od -c "$work/stdout"; fail "wrong output from the installed program"; }
[ ! -s "$work/stderr" ] || { cat "$work/stderr"; fail "the installed program wrote to standard error"; }
[ "$status" -eq 254 ] || fail "exit code $status from the installed program, expected 254"

# The examples, copied as README says, send their daily job and then find it done.
cp -r "$work/root/usr/share/doc/hatchlet/examples" "$work/try"
(cd "$work/try" && "$work/root/usr/bin/hatchlet" daily.cfg weekly.cfg monthly.cfg) >"$work/first" ||
  { cat "$work/first"; fail "the examples did not run"; }
grep -q '^done!' "$work/first" || { cat "$work/first"; fail "the daily example job was not sent"; }
(cd "$work/try" && "$work/root/usr/bin/hatchlet" daily.cfg) >"$work/second"
grep -q 'nodelist.txt had been already sent today' "$work/second" ||
  { cat "$work/second"; fail "the second run sent the daily example job again"; }
grep -q 'sent files/nodelist.txt to EXAMPLE.FILES' "$work/try/sent.log" ||
  fail "the example processor recorded nothing"

# For real, where that cannot disturb an installed copy.
if [ "$(id -u)" != 0 ] || ! command -v dpkg >/dev/null 2>&1 ||
   dpkg -s hatchlet >/dev/null 2>&1 || [ -e "$state" ]; then
  echo "check_deb: $(basename "$deb") is good (not installed: needs root and no hatchlet yet)"
  exit 0
fi
dpkg -i build/deb/hatchlet_*.deb >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i failed"; }
installed=1
trap 'if [ -n "${installed:-}" ]; then dpkg -P hatchlet >/dev/null 2>&1; fi; rm -rf "$work"' EXIT
printf 'fileecho E\r\nfilename %s\r\ndescription d\r\nrunstring true\r\nflagname bare.flg\r\nwhen daily\r\n' \
  "$work/job.zip" >"$work/job.cfg"
/usr/bin/hatchlet "$work/job.cfg" >"$work/run" || { cat "$work/run"; fail "the installed program failed"; }
grep -q "  creating flag $state/bare.flg" "$work/run" || { cat "$work/run"; fail "no flag in $state"; }
[ -f "$state/bare.flg" ] || fail "$state/bare.flg was not made"
[ ! -e /usr/bin/bare.flg ] || fail "a run wrote into /usr/bin"
# Another user, as README says: a bare flag name stops the run before anything is sent; a flag
# name with a directory of that user's works.
chmod 0755 "$work"
mkdir "$work/user"
chown nobody "$work/user"
run_as_nobody() {  # FLAGNAME
  printf 'fileecho E\r\nfilename %s\r\ndescription d\r\nrunstring touch %s\r\nflagname %s\r\nwhen daily\r\n' \
    "$work/job.zip" "$work/user/sent" "$1" >"$work/user.cfg"
  (cd "$work/user" && runuser -u nobody -- /usr/bin/hatchlet "$work/user.cfg") >"$work/run"
}
status=0
run_as_nobody user.flg || status=$?
grep -q "^Fatal: Unable to create file $state/user.flg" "$work/run" && [ "$status" -eq 255 ] ||
  { cat "$work/run"; fail "exit code $status for a bare flag name of another user, expected 255"; }
[ ! -e "$work/user/sent" ] || fail "a bare flag name of another user did not stop the job"
run_as_nobody "$work/user/user.flg" ||
  { cat "$work/run"; fail "another user's job with a flag in its own directory failed"; }
[ -e "$work/user/sent" ] && [ -f "$work/user/user.flg" ] ||
  { cat "$work/run"; fail "another user's job with a flag in its own directory was not sent"; }
if command -v systemd-analyze >/dev/null 2>&1; then
  sed 's/^User=.*/User=root/; s#^WorkingDirectory=.*#WorkingDirectory=/#' \
    /usr/share/doc/hatchlet/examples/hatchlet.service >"$work/hatchlet.service"
  systemd-analyze verify "$work/hatchlet.service" >"$work/verify" 2>&1 || true
  grep -v "Command 'man " "$work/verify" | grep -q . && { cat "$work/verify"; fail "the unit does not verify"; }
fi
dpkg -P hatchlet >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -P failed"; }
installed=
for path in /usr/bin/hatchlet /usr/bin/hatchlet-check "$state" /usr/share/doc/hatchlet; do
  [ ! -e "$path" ] || fail "$path is left after purging the package"
done
echo "check_deb: $(basename "$deb") is good, installed, run and purged"
