#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz") and runs each of them for SECONDS (default 60), all
# at once, on a scratch copy of its seed corpus, so the committed corpus never grows.
#
#   fuzz/run.sh [SECONDS]
#
# Exits non-zero when any target finds a crash, leak, timeout or failed check; the input that
# triggered it is kept under build/fuzz/findings/ (reproduce: build/fuzz/fuzz/TARGET FILE).
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
root=$PWD

seconds=${1:-60}
case "$seconds" in
  '' | *[!0-9]* | 0) echo "usage: fuzz/run.sh [seconds-per-target]" >&2; exit 2 ;;
esac

targets=(fuzz_config_line fuzz_config_reader fuzz_text_ops)
declare -A dicts=(
  [fuzz_config_line]=config.dict [fuzz_config_reader]=config.dict [fuzz_text_ops]=text_ops.dict
)

work=$(mktemp -d "${TMPDIR:-/tmp}/hatchlet-fuzz-run.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "fuzz: building (preset fuzz)" >&2
if ! { cmake --preset fuzz && cmake --build --preset fuzz; } >"$work/build.log" 2>&1; then
  cat "$work/build.log" >&2
  echo "fuzz: build failed" >&2
  exit 1
fi

# Each target gets its own directory; TMPDIR points there too, so the targets' own scratch files
# go with it.
pids=()
for t in "${targets[@]}"; do
  dir=$work/$t
  mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/tmp"
  cp fuzz/corpus/"$t"/* "$dir/corpus/"
  (
    cd "$dir"
    TMPDIR=$dir/tmp exec "$root/build/fuzz/fuzz/$t" -max_total_time="$seconds" \
      -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
      -dict="$root/fuzz/${dicts[$t]}" -artifact_prefix="$dir/artifacts/" "$dir/corpus"
  ) >"$dir/log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  dir=$work/$t
  rc=0
  wait "${pids[$i]}" || rc=$?
  execs=$(awk '/^stat::number_of_executed_units:/ { print $2 }' "$dir/log")
  if [ "$rc" = 0 ] && [ -n "$execs" ]; then
    echo "$t: $execs executions in ${seconds}s, no findings"
    continue
  fi
  failed=1
  echo "$t: FAILED (exit code $rc, ${execs:-unknown} executions)"
  tail -n 60 "$dir/log" | sed "s|^|  $t: |"
  if compgen -G "$dir/artifacts/*" >/dev/null; then
    mkdir -p build/fuzz/findings/"$t"
    cp "$dir"/artifacts/* build/fuzz/findings/"$t"/
    echo "  $t: inputs kept in build/fuzz/findings/$t/"
  fi
done
exit "$failed"
