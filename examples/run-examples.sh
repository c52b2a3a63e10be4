#!/bin/sh
# Builds Hatchlet and runs it on the example jobs twice: the second run finds them done today.
set -e
cd "$(dirname "$0")/.."
bash tools/install-build-deps.sh
cmake --preset host >/dev/null
cmake --build --preset host --target hatchlet
cd examples
mkdir -p out
rm -f out/*.flg
echo "== first run"
../build/host/hatchlet daily.cfg weekly.cfg monthly.cfg
echo "== second run"
../build/host/hatchlet daily.cfg weekly.cfg monthly.cfg
echo "== what the processor was asked to send (out/sent.log)"
cat out/sent.log
