#!/bin/sh
# Runs a cross-built program under wine. The wine server and its helper processes outlive the
# program they serve; started here apart from the program's output, they no longer hold that
# output open, which would keep CTest waiting on every test until they end.
#
# With --retry-lost-server first (the unit tests, which may run twice), a run that fails because
# wine lost its server ("wine client error", which a young prefix gives now and then) runs again,
# up to three times in all. The end-to-end suite runs Hatchlet itself through this script without
# it: a run that may have started a processor is never repeated.
: "${WINEDEBUG:=-all}"
export WINEDEBUG
retry=0
if [ "${1:-}" = --retry-lost-server ]; then
  retry=1
  shift
fi
if wineserver -p30 </dev/null >/dev/null 2>&1; then
  wine cmd /c exit </dev/null >/dev/null 2>&1
fi
[ "$retry" = 1 ] || exec wine "$@"

errors=$(mktemp "${TMPDIR:-/tmp}/wine-errors.XXXXXX") || exit 125
trap 'rm -f "$errors"' EXIT
attempt=1
while :; do
  status=0
  wine "$@" 2>"$errors" || status=$?
  cat "$errors" >&2
  if [ "$status" = 0 ] || [ "$attempt" = 3 ] || ! grep -q '^wine client error' "$errors"; then
    exit "$status"
  fi
  echo "wine-emulator: wine lost its server, running the program again" >&2
  attempt=$((attempt + 1))
done
