#!/bin/sh
# Builds Hatchlet and runs it on the example jobs twice: the second run finds them done today.
set -e
cd "$(dirname "$0")/.."
bash tools/install-build-deps.sh
cmake --preset host >/dev/null
cmake --build --preset host --target hatchlet
cd examples
rm -f flags/*.flg sent.log
echo "== first run"
../build/host/hatchlet *.cfg
echo "== second run"
../build/host/hatchlet *.cfg
echo "== what the processor was asked to send (sent.log)"
cat sent.log
