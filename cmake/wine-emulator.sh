#!/bin/sh
# Runs a cross-built test program under wine. The wine server and its helper processes outlive
# the program they serve; started here apart from the test's output, they no longer hold that
# output open, which would keep CTest waiting on every test until they end.
: "${WINEDEBUG:=-all}"
export WINEDEBUG
if wineserver -p30 </dev/null >/dev/null 2>&1; then
  wine cmd /c exit </dev/null >/dev/null 2>&1
fi
exec wine "$@"
