#!/usr/bin/env bash
# Builds every build of Hatchlet and runs every test suite. Installs what is missing when it can
# (root with apt-get) and says plainly what it had to skip.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
version=$(sed -n 's/^project(hatchlet VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
skipped=()

have() { command -v "$1" >/dev/null 2>&1; }

apt_install() {
  if [ "$(id -u)" != 0 ] || ! have apt-get; then
    return 1
  fi
  if [ -z "${apt_updated:-}" ]; then
    apt-get update -qq && apt_updated=1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@" >/dev/null
}

# A wine server that stays up until stop_wine (or the script's end), so that no test's wine meets
# one on its way out, and a prefix made once, before tests start wine.
wine_prefixes=()
start_wine() {
  mkdir -p "$1"
  WINEPREFIX=$1 wineserver -p </dev/null >/dev/null 2>&1 || true
  wine_prefixes+=("$1")
  WINEDEBUG=-all WINEPREFIX=$1 wine cmd /c exit </dev/null >/dev/null 2>&1
}
stop_wine() {
  WINEPREFIX=$1 wineserver -k </dev/null >/dev/null 2>&1 || true
}
trap 'for prefix in "${wine_prefixes[@]}"; do stop_wine "$prefix"; done' EXIT

bash tools/install-build-deps.sh

# The check's plans are held against runs put on a date by libfaketime.
dpkg -s libfaketime >/dev/null 2>&1 || apt_install libfaketime ||
  skipped+=("the check against runs on other dates (libfaketime cannot be installed)")

# The manual page test lints with both; without them it has less or nothing to check.
have groff || apt_install groff-base || skipped+=("manual page lint with groff (cannot be installed)")
have mandoc || apt_install mandoc || skipped+=("manual page lint with mandoc (cannot be installed)")

# The W32 build: the mingw-w64 cross compiler, and wine to run what it builds.
w32_exe=
if ! have i686-w64-mingw32-g++-posix || ! have wine || ! dpkg -s wine32 >/dev/null 2>&1; then
  if [ "$(id -u)" = 0 ] && have dpkg; then
    dpkg --add-architecture i386
    apt_updated=
  fi
  apt_install g++-mingw-w64-i686 wine wine32 || true
fi
if have i686-w64-mingw32-g++-posix && have wine; then
  echo "== W32 build (unit tests under wine)"
  cmake --preset w32 >/dev/null
  cmake --build --preset w32 -j "$jobs"
  # The first start of wine makes its prefix; do it once, before tests start wine in parallel.
  start_wine "$PWD/build/w32/wine"
  ctest --preset w32  # one at a time: wine crashes now and then when many start at once
  stop_wine "$PWD/build/w32/wine"
  rm -f build/w32/hatchlet-*-w32.zip
  (cd build/w32 && cpack)
  have unzip || apt_install unzip || true
  status=0
  sh tests/package/check_zip.sh "$version" || status=$?
  if [ "$status" = 77 ]; then
    skipped+=("the W32 zip test (unzip cannot be installed)")
  elif [ "$status" != 0 ]; then
    exit "$status"
  fi
  w32_exe="$PWD/build/w32/hatchlet.exe"
else
  skipped+=("the W32 build and its tests (mingw-w64 or wine cannot be installed)")
fi

echo "== host build (the end-to-end suite runs against the W32 build too)"
cmake --preset host -DHATCHLET_W32_EXE="$w32_exe" >/dev/null
if [ -n "$w32_exe" ]; then
  start_wine "$PWD/build/host/wine"
fi
cmake --build --preset host -j "$jobs"
ctest --preset host -j "$jobs"
if [ -n "$w32_exe" ]; then
  stop_wine "$PWD/build/host/wine"
fi

echo "== the example jobs, as README runs them"
./examples/run-examples.sh

echo "== the Debian package (workflow preset deb), installed, run and purged"
rm -f build/deb/hatchlet_*.deb
CMAKE_BUILD_PARALLEL_LEVEL=$jobs cmake --workflow --preset deb
status=0
sh tests/package/check_deb.sh "$version" || status=$?
if [ "$status" = 77 ]; then
  skipped+=("the Debian package test (dpkg-deb missing)")
elif [ "$status" != 0 ]; then
  exit "$status"
fi

echo "== host build under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

echo "== end-to-end suite under valgrind memcheck"
if have valgrind || apt_install valgrind; then
  cmake --preset memcheck >/dev/null
  cmake --build --preset memcheck -j "$jobs"
  # No gdbserver: a run killed under valgrind leaves its FIFOs in /tmp, and one of another user
  # that gets the same process id later cannot start.
  HATCHLET_E2E_WRAPPER="valgrind -q --vgdb=no --error-exitcode=99" \
    build/memcheck/tests/e2e_tests --gtest_brief=1
else
  skipped+=("valgrind memcheck (valgrind cannot be installed)")
fi

echo "== fuzzing, a minute per target"
if { have clang++ && [ -n "$(ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a 2>/dev/null)" ]; } ||
    apt_install clang libclang-rt-14-dev; then
  fuzz/run.sh 60
else
  skipped+=("fuzzing (clang with libFuzzer cannot be installed)")
fi

echo "== benchmarks, quick: reported, never failing on noise"
have hyperfine || apt_install hyperfine || true
bench/run.sh --quick || skipped+=("benchmarks (bench/run.sh --quick failed to run)")

if [ ${#skipped[@]} -gt 0 ]; then
  printf 'test-all: skipped: %s\n' "${skipped[@]}"
  # CI has root and the package archive: a skip there is a broken set-up, not a choice.
  if [ -n "${CI:-}" ]; then exit 1; fi
fi
