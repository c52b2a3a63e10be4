#!/usr/bin/env bash
# Builds every build of Hatchlet and runs every test suite. Installs what is missing when it can
# (root with apt-get) and says plainly what it had to skip.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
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

# The host toolchain and GoogleTest.
if ! have cmake || ! have ninja || ! have g++ || [ ! -e /usr/include/gtest/gtest.h ]; then
  apt_install cmake ninja-build g++ libgtest-dev libgmock-dev ||
    { echo "test-all: cmake, ninja, g++ and GoogleTest are needed and cannot be installed" >&2; exit 1; }
fi

# The manual page test lints with both; without them it has less or nothing to check.
have groff || apt_install groff-base || skipped+=("manual page lint with groff (cannot be installed)")
have mandoc || apt_install mandoc || skipped+=("manual page lint with mandoc (cannot be installed)")

echo "== host build"
cmake --preset host >/dev/null
cmake --build --preset host -j "$jobs"
ctest --preset host -j "$jobs"

echo "== host build under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

echo "== end-to-end suite under valgrind memcheck"
if have valgrind || apt_install valgrind; then
  HATCHLET_E2E_WRAPPER="valgrind -q --error-exitcode=99" build/host/tests/e2e_tests --gtest_brief=1
else
  skipped+=("valgrind memcheck (valgrind cannot be installed)")
fi

if [ ${#skipped[@]} -gt 0 ]; then
  printf 'test-all: skipped: %s\n' "${skipped[@]}"
fi
