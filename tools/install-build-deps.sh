#!/usr/bin/env bash
# Installs what the host build needs (CMake, Ninja, g++, GoogleTest) when it is missing and this
# is root with apt-get; otherwise says what is missing.
set -euo pipefail
have() { command -v "$1" >/dev/null 2>&1; }
if have cmake && have ninja && have g++ && [ -e /usr/include/gtest/gtest.h ]; then
  exit 0
fi
if [ "$(id -u)" = 0 ] && have apt-get; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq cmake ninja-build g++ libgtest-dev \
    libgmock-dev >/dev/null
  exit 0
fi
echo "needed: cmake, ninja, g++ and GoogleTest (Debian: cmake ninja-build g++ libgtest-dev)" >&2
exit 1
