#!/usr/bin/env bash
# Benchmarks of the release build of Hatchlet against the physical floor and against its peers.
# Every row is the median, min and max of per-pair ratios: each pair measures Hatchlet and its
# counterpart back to back in this invocation, alternating which goes first, so that drifts of
# the machine hit both sides alike.
#
#   bench/run.sh                 full run; exits 1 when a budget is missed or cannot be measured
#   bench/run.sh --quick         few iterations; reports budgets but never fails on them (for CI)
#   bench/run.sh --instructions  callgrind instruction counts only: no timing noise, for comparing
#                                two commits
#
# Uses hyperfine when present (and installs it with apt-get when root), else its own timing loop;
# installs anacron, the peer of the day's work, the same way.
# The results of a run on a known machine are in bench/RESULTS.md.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
root=$PWD

quick=0 timing=1
case "${1:-}" in
  --quick) quick=1 ;;
  --instructions) timing=0 ;;
  "") ;;
  *) echo "usage: bench/run.sh [--quick | --instructions]" >&2; exit 2 ;;
esac

if [ "$quick" = 1 ]; then
  pairs=3 runs=5 day_runs=2 mem_pairs=3 micro_time=0.05
else
  pairs=15 runs=20 day_runs=5 mem_pairs=10 micro_time=0.5
fi

have() { command -v "$1" >/dev/null 2>&1; }
note() { echo "bench: $*" >&2; }

apt_updated=0
cannot_install="cannot be installed (not root, no apt-get, or apt-get failed)"
# apt_install PACKAGE: as tools/test-all.sh does it, when root and apt-get is there.
apt_install() {
  [ "$(id -u)" = 0 ] && have apt-get || return 1
  if [ "$apt_updated" = 0 ]; then
    apt-get update -qq >/dev/null 2>&1 || return 1
    apt_updated=1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$1" \
    >/dev/null 2>&1
}

# HATCHLET_BENCH_TIMER=loop picks the script's own timing loop even where hyperfine is present.
timer=${HATCHLET_BENCH_TIMER:-hyperfine}
if [ "$timing" = 1 ] && [ "$timer" = hyperfine ] && ! have hyperfine; then
  note "installing hyperfine"
  apt_install hyperfine || note "hyperfine $cannot_install"
fi
if [ "$timer" = hyperfine ] && have hyperfine; then
  timer=hyperfine
elif [ "$timing" = 1 ]; then
  timer=loop
  [ -n "${EPOCHREALTIME:-}" ] || { note "needs hyperfine or bash 5 for its timing loop"; exit 1; }
  note "using the script's own timing loop (coarser: every run includes a fork of bash)"
fi
# anacron, with the same day's jobs, is the peer that a sysop would use instead of Hatchlet.
anacron=$(command -v anacron || { [ -x /usr/sbin/anacron ] && echo /usr/sbin/anacron; } || true)
if [ "$timing" = 1 ] && [ -z "$anacron" ]; then
  note "installing anacron"
  if apt_install anacron; then
    anacron=$(command -v anacron || echo /usr/sbin/anacron)
  else
    note "anacron $cannot_install: its row is not measured"
  fi
fi
if ! have valgrind; then
  note "installing valgrind"
  apt_install valgrind || note "valgrind $cannot_install"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/hatchlet-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# --- Build ------------------------------------------------------------------------------------

build=build/bench
generator=()
[ ! -e "$build/CMakeCache.txt" ] && have ninja && generator=(-G Ninja)
note "building the release binary in $build"
if ! cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
       -DHATCHLET_BUILD_TESTS=OFF -DHATCHLET_BUILD_BENCHMARKS=ON >"$work/build.log" 2>&1 ||
   ! cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" >>"$work/build.log" 2>&1; then
  cat "$work/build.log" >&2
  note "build failed"
  exit 1
fi

# Everything runs from the work directory with short relative names.
mkdir -p "$work/bin" "$work/read" "$work/one" "$work/day" "$work/flags" "$work/peer" \
  "$work/inc" "$work/spool"
cp "$build/hatchlet" "$build/bench/spawn_floor" "$work/bin/"
cd "$work"

# --- Fixtures ---------------------------------------------------------------------------------

weekday=$(date +%a)     # e.g. Tue
monthday=$(date +%-d)   # e.g. 22
today=$(date +%Y%m%d)
yesterday=$(date -d yesterday +%Y%m%d)
other_days=""
for d in Sun Mon Tue Wed Thu Fri Sat; do [ "$d" = "$weekday" ] || other_days+=" $d"; done

# write_job FILE FILENAME RUNSTRING FLAG WHEN: a job config with CR LF lines and a comment.
write_job() {
  printf '%s\r\n' "; Posts $2 into its file echo." "fileecho    BENCH.FILES" \
    "filename    $2" "description \"Benchmark file $2\"" "runstring   $3" \
    "flagname    $4" "when        $5" >"$1"
}

read_list=""
for i in $(seq -w 1 255); do
  write_job "read/c$i.cfg" "files/c$i.zip" "fecho post @FileName@ @FileEcho@" "flags/c$i.flg" \
    "weekly$other_days"
  read_list+=" read/c$i.cfg"
done
read_list=${read_list# }

write_job one/job.cfg files/one.zip true flags/one.flg daily
# The same job with a processor named by its path, which Hatchlet starts without the shell.
write_job one/path.cfg files/one.zip /bin/true flags/path.flg daily

# The day: 50 jobs due today by three kinds of schedule; odd ones already sent today, even ones
# last sent yesterday. The peer script gets the same jobs as a table, anacron as 50 daily jobs
# whose timestamps say the same.
day_list="" sent_flags="" due_flags=""
# The same day with /bin/true as every processor: day/p*.cfg, flags/p*.flg, anacron jobs p*.
path_list="" quoted_list="" path_sent_flags="" path_due_flags=""
: >peer/jobs.txt
: >peer/anacrontab
: >peer/anacrontab-path
mkdir -p peer/spool peer/spool-path
for i in $(seq -w 1 50); do
  case $((10#$i % 3)) in
    0) when=daily ;;
    1) when="weekly $weekday" ;;
    2) when="monthly $monthday" ;;
  esac
  write_job "day/d$i.cfg" "files/d$i.zip" true "flags/d$i.flg" "$when"
  write_job "day/p$i.cfg" "files/p$i.zip" /bin/true "flags/p$i.flg" "$when"
  # Quoted, the same processor is the shell's to start, as every one was before.
  write_job "day/q$i.cfg" "files/p$i.zip" "'/bin/true'" "flags/p$i.flg" "$when"
  printf '%s|%s|%s|%s\n' "files/d$i.zip" "$when" "flags/d$i.flg" true >>peer/jobs.txt
  printf '1 0 d%s true\n' "$i" >>peer/anacrontab
  printf '1 0 p%s /bin/true\n' "$i" >>peer/anacrontab-path
  day_list+=" day/d$i.cfg"
  path_list+=" day/p$i.cfg"
  quoted_list+=" day/q$i.cfg"
  if [ $((10#$i % 2)) = 1 ]; then
    sent_flags+=" flags/d$i.flg"
    path_sent_flags+=" flags/p$i.flg"
    echo "$today" >"peer/spool/d$i"
    echo "$today" >"peer/spool-path/p$i"
  else
    due_flags+=" flags/d$i.flg"
    path_due_flags+=" flags/p$i.flg"
    echo "$yesterday" >"peer/spool/d$i"
    echo "$yesterday" >"peer/spool-path/p$i"
  fi
done
day_list=${day_list# }
path_list=${path_list# }
quoted_list=${quoted_list# }
printf '#!/bin/sh\ntouch%s\ntouch -t %s1200%s\ncp peer/spool/* spool/\n' "$sent_flags" \
  "$yesterday" "$due_flags" >peer/reset.sh
printf '#!/bin/sh\ntouch%s\ntouch -t %s1200%s\ncp peer/spool-path/* spool/\n' \
  "$path_sent_flags" "$yesterday" "$path_due_flags" >peer/reset-path.sh
anacron_cmd="$anacron -t peer/anacrontab -S spool -n -d -s -q"
anacron_path_cmd="$anacron -t peer/anacrontab-path -S spool -n -d -s -q"

cat >peer/day.sh <<'SCRIPT'
#!/bin/sh
# The day's work without Hatchlet: schedule test, flag date test, processor, flag.
today=$(date +%Y%m%d)
set -- $(LC_ALL=C date '+%a %d')
weekday=$1 monthday=${2#0}
while IFS='|' read -r filename when flag runstring; do
  due=no
  case $when in
    daily) due=yes ;;
    weekly\ *) for d in ${when#weekly }; do [ "$d" = "$weekday" ] && due=yes; done ;;
    monthly\ *) for d in ${when#monthly }; do [ "$d" = "$monthday" ] && due=yes; done ;;
  esac
  if [ $due = no ]; then
    echo "  nothing to send today"
    continue
  fi
  if [ -e "$flag" ] && [ "$(date -r "$flag" +%Y%m%d)" = "$today" ]; then
    echo "  ${filename##*/} had been already sent today"
    continue
  fi
  echo "  sending file $filename"
  /bin/sh -c "$runstring" >/dev/null || { echo "processor failed"; exit 255; }
  touch "$flag"
done <peer/jobs.txt
SCRIPT

# Includes: one config that includes 10,000 small files, one that includes 100,000, from
# directories of 1,000 each, so that both trees meet directories of one size. The job's
# fileecho is only in the included files: a run that read none of them fails.
awk 'BEGIN {
  for (d = 0; d < 100; ++d) {
    system("mkdir -p inc/d" d)
    for (f = 0; f < 1000; ++f) {
      name = "inc/d" d "/i" f ".cfg"
      printf "; included file %d of the tree\r\nfileecho BENCH.INCLUDES\r\n", d * 1000 + f > name
      close(name)
    }
  }
}'
write_includes() {  # write_includes FILE COUNT
  awk -v n="$2" 'BEGIN { for (i = 0; i < n; ++i)
    printf "include inc/d%d/i%d.cfg\r\n", int(i / 1000), i % 1000 }' >"$1"
  printf '%s\r\n' "filename    files/inc.zip" "description \"Benchmark includes\"" \
    "runstring   true" "flagname    flags/inc.flg" "when        weekly$other_days" >>"$1"
}
write_includes inc/ten.cfg 10000
write_includes inc/hundred.cfg 100000

# --- Each command does what its row claims ----------------------------------------------------

fail_check() { note "check failed: $*"; exit 1; }
count() { grep -c -- "$1" "$2" || true; }

set +e
bin/hatchlet >out.txt; rc=$?
set -e
[ "$rc" = 254 ] && grep -q "usage:" out.txt || fail_check "usage run exited $rc"
# shellcheck disable=SC2086
bin/hatchlet $read_list >out.txt || fail_check "255-config run exited $?"
[ "$(count "nothing to send today" out.txt)" = 255 ] || fail_check "255-config run sent something"
# shellcheck disable=SC2086
cat $read_list >/dev/null || fail_check "cat failed"
rm -f flags/one.flg
bin/hatchlet one/job.cfg >out.txt || fail_check "one-job run exited $?"
grep -q "creating flag flags/one.flg" out.txt && [ -e flags/one.flg ] || fail_check "one job did not run"
sh peer/reset.sh
# shellcheck disable=SC2086
bin/hatchlet $day_list >out.txt || fail_check "day run exited $?"
[ "$(count "sending file" out.txt)" = 25 ] && [ "$(count "already sent today" out.txt)" = 25 ] ||
  fail_check "day run: not 25 sent and 25 skipped"
rm -f flags/path.flg
bin/hatchlet one/path.cfg >out.txt || fail_check "one-job run with /bin/true exited $?"
grep -q "creating flag flags/path.flg" out.txt && [ -e flags/path.flg ] ||
  fail_check "one job with /bin/true did not run"
sh peer/reset-path.sh
# shellcheck disable=SC2086
bin/hatchlet $path_list >out.txt || fail_check "day run with /bin/true exited $?"
[ "$(count "sending file" out.txt)" = 25 ] && [ "$(count "already sent today" out.txt)" = 25 ] ||
  fail_check "day run with /bin/true: not 25 sent and 25 skipped"
sh peer/reset-path.sh
# shellcheck disable=SC2086
bin/hatchlet $quoted_list >out.txt || fail_check "day run with '/bin/true' exited $?"
[ "$(count "sending file" out.txt)" = 25 ] || fail_check "day run with '/bin/true': not 25 sent"
bin/spawn_floor --direct 25 /bin/true && bin/spawn_floor 25 /bin/true ||
  fail_check "spawn_floor cannot start /bin/true"
sh peer/reset.sh
sh peer/day.sh >out.txt || fail_check "peer script exited $?"
[ "$(count "sending file" out.txt)" = 25 ] && [ "$(count "already sent today" out.txt)" = 25 ] ||
  fail_check "peer script: not 25 sent and 25 skipped"
if [ -n "$anacron" ]; then
  sh peer/reset.sh
  [ "$(cat spool/d* | grep -c "$yesterday")" = 25 ] || fail_check "anacron: not 25 jobs due"
  $anacron_cmd >out.txt 2>&1 || fail_check "anacron exited $?"
  [ "$(cat spool/d* | grep -c "$today")" = 50 ] || fail_check "anacron did not run the 25 due jobs"
  sh peer/reset-path.sh
  [ "$(cat spool/p* | grep -c "$yesterday")" = 25 ] || fail_check "anacron: not 25 /bin/true jobs due"
  $anacron_path_cmd >out.txt 2>&1 || fail_check "anacron exited $?"
  [ "$(cat spool/p* | grep -c "$today")" = 50 ] ||
    fail_check "anacron did not run the 25 due /bin/true jobs"
fi
trees=ten
[ "$timing" = 0 ] || trees+=" hundred"
for tree in $trees; do
  bin/hatchlet "inc/$tree.cfg" >out.txt || fail_check "$tree-thousand include run exited $?"
  [ "$(count "nothing to send today" out.txt)" = 1 ] && ! grep -q "Unable\|Cyclic" out.txt ||
    fail_check "$tree-thousand include run: $(head -c 300 out.txt)"
done

# --- Instructions -----------------------------------------------------------------------------

# instructions CMD...: instructions the program itself executes (not its children), as callgrind
# counts them.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    awk '/Collected/ { print $NF }' || true
}
instruction_lines() {
  if ! have valgrind; then
    echo "instructions: skipped, valgrind is not installed"
    return
  fi
  local usage_ir read_ir inc_ir day_ir path_ir
  usage_ir=$(instructions bin/hatchlet)
  # shellcheck disable=SC2086
  read_ir=$(instructions bin/hatchlet $read_list)
  inc_ir=$(instructions bin/hatchlet inc/ten.cfg)
  sh peer/reset.sh
  # shellcheck disable=SC2086
  day_ir=$(instructions bin/hatchlet $day_list)
  sh peer/reset-path.sh
  # shellcheck disable=SC2086
  path_ir=$(instructions bin/hatchlet $path_list)
  echo "instructions (callgrind): usage run $usage_ir, 255-config run $read_ir" \
    "($(((read_ir - usage_ir) / 255)) per config),"
  echo "  10,000 includes $inc_ir ($(((inc_ir - usage_ir) / 10000)) per include)," \
    "the day's work (without its children) $day_ir, with /bin/true $path_ir"
}

banner() {
  bin/hatchlet 2>/dev/null | head -n 1 | tr -d '\r' | sed 's/^Hatchlet //; s/ started:$//'
}

if [ "$timing" = 0 ]; then
  echo "Hatchlet $(banner), release build, valgrind $(valgrind --version 2>/dev/null)"
  instruction_lines
  exit 0
fi

# --- Timing -----------------------------------------------------------------------------------

# median_us PREPARE RUNS CMD: the median wall time in microseconds of RUNS runs.
median_us() {
  local prepare=$1 n=$2 cmd=$3 s e k
  local -a argv times=()
  read -r -a argv <<<"$cmd"
  # shellcheck disable=SC2086
  for ((k = 0; k < n; ++k)); do
    [ -z "$prepare" ] || $prepare >/dev/null 2>&1
    s=${EPOCHREALTIME/./}
    "${argv[@]}" >/dev/null 2>&1 || true
    e=${EPOCHREALTIME/./}
    times+=($((e - s)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# pair_times PREPARE RUNS FIRST SECOND: "t_first t_second", each a median over RUNS runs.
pair_times() {
  local prepare=$1 n=$2 first=$3 second=$4
  if [ "$timer" = hyperfine ]; then
    local -a args=(-N -i --style none --warmup 2 --runs "$n" --export-csv hf.csv)
    [ -z "$prepare" ] || args+=(--prepare "$prepare")
    hyperfine "${args[@]}" "$first" "$second" >/dev/null 2>&1
    # The median is the fifth field from the end, whatever the command text holds.
    awk -F, 'NR > 1 { printf "%s ", $(NF - 4) } END { print "" }' hf.csv
  else
    median_us "$prepare" 2 "$first" >/dev/null  # warm-up
    echo "$(median_us "$prepare" "$n" "$first") $(median_us "$prepare" "$n" "$second")"
  fi
}

# ratios PREPARE RUNS NUMERATOR DENOMINATOR [SCALE]: one ratio per pair, the numerator over SCALE
# times the denominator, the order flipping every pair.
ratios() {
  local prepare=$1 n=$2 num=$3 den=$4 scale=${5:-1} p t
  for ((p = 0; p < pairs; ++p)); do
    if ((p % 2 == 0)); then
      read -r -a t <<<"$(pair_times "$prepare" "$n" "$num" "$den")"
      awk -v a="${t[0]}" -v b="${t[1]}" -v k="$scale" 'BEGIN { printf "%.6f\n", a / (k * b) }'
    else
      read -r -a t <<<"$(pair_times "$prepare" "$n" "$den" "$num")"
      awk -v a="${t[1]}" -v b="${t[0]}" -v k="$scale" 'BEGIN { printf "%.6f\n", a / (k * b) }'
    fi
  done
}

# stats: "median min max" of the numbers on standard input.
stats() {
  sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    print m, v[1], v[NR] }'
}

missed=()
unmeasured=()
rows=()

# row NAME HATCHLET AGAINST "median min max" FORMAT BUDGET-TEST BUDGET-TEXT
# An empty BUDGET-TEST makes a reference row; empty figures, a row that could not be measured.
row() {
  local name=$1 what=$2 peer=$3 fmt=$5 test=$6 budget=$7 m lo hi verdict
  read -r m lo hi <<<"$4"
  if [ -z "$m" ]; then
    [ -z "$test" ] || unmeasured+=("$name against $peer")
    rows+=("$(printf "%-13s %-30s %-27s %7s %7s %7s  %-11s %s" \
      "$name" "$what" "$peer" - - - "$budget" "NOT MEASURED")")
    return
  fi
  if [ -z "$test" ]; then verdict="-"  # a reference row, no budget
  elif awk -v m="$m" "BEGIN { exit !(m $test) }"; then verdict=ok; else
    verdict=MISSED
    missed+=("$name against $peer")
  fi
  rows+=("$(printf "%-13s %-30s %-27s $fmt $fmt $fmt  %-11s %s" \
    "$name" "$what" "$peer" "$m" "$lo" "$hi" "$budget" "$verdict")")
}

note "timing with $timer: $pairs pairs of $runs runs each ($day_runs for the day and the includes)"
row "start-up" "usage run (exit 254)" "/bin/true" \
  "$(ratios "" "$runs" "bin/hatchlet" "/bin/true" | stats)" "%6.2fx" "<= 1.3" "<= 1.3x"
row "reading" "255 configs, none due" "cat of the 255 files" \
  "$(ratios "" "$runs" "bin/hatchlet $read_list" "cat $read_list" | stats)" "%6.2fx" "<= 2" "<= 2x"
row "one job" "one due job, runstring true" "spawn_floor 1" \
  "$(ratios "rm -f flags/one.flg" "$runs" "bin/hatchlet one/job.cfg" "bin/spawn_floor 1" |
    stats)" "%6.2fx" "<= 1.1" "<= 1.1x"
# The same job with its flag file from yesterday: no test file made and removed before the
# processor, only the flag rewritten after it.
row "  flag kept" "the same, flag from yesterday" "spawn_floor 1" \
  "$(ratios "touch -t ${yesterday}1200 flags/one.flg" "$runs" "bin/hatchlet one/job.cfg" \
    "bin/spawn_floor 1" | stats)" "%6.2fx" "" "reference"
row "a day's work" "50 configs: 25 due, 25 sent" "spawn_floor 25" \
  "$(ratios "/bin/sh peer/reset.sh" "$day_runs" "bin/hatchlet $day_list" "bin/spawn_floor 25" |
    stats)" "%6.2fx" "<= 1.1" "<= 1.1x"
anacron_ratios="" floor_ratios=""
if [ -n "$anacron" ]; then
  anacron_ratios=$(ratios "/bin/sh peer/reset.sh" "$day_runs" "bin/hatchlet $day_list" \
    "$anacron_cmd" | stats)
  floor_ratios=$(ratios "/bin/sh peer/reset.sh" "$day_runs" "bin/spawn_floor 25" \
    "$anacron_cmd" | stats)
fi
row "a day's work" "the same 50 jobs" "anacron, 25 of 50 stamped" "$anacron_ratios" "%6.2fx" \
  "<= 0.6" "<= 0.6x"
# What any program that starts the 25 shells one after the other gets against anacron.
row "  its floor" "spawn_floor 25" "anacron, 25 of 50 stamped" "$floor_ratios" "%6.2fx" "" \
  "reference"
row "a day's work" "the same 50 jobs" "POSIX sh script" \
  "$(ratios "/bin/sh peer/reset.sh" "$day_runs" "bin/hatchlet $day_list" "/bin/sh peer/day.sh" |
    stats)" "%6.2fx" "" "reference"
# Processors named by their path: Hatchlet starts them without the shell, so its floor is a
# program that starts /bin/true itself; through the shell, two programs start for every job.
row "one job" "one due job, /bin/true" "spawn_floor --direct 1" \
  "$(ratios "rm -f flags/path.flg" "$runs" "bin/hatchlet one/path.cfg" \
    "bin/spawn_floor --direct 1 /bin/true" | stats)" "%6.2fx" "<= 1.1" "<= 1.1x"
# One job is mostly the start of the two programs, so this one has no budget.
row "one job" "one due job, /bin/true" "sh -c /bin/true, once" \
  "$(ratios "rm -f flags/path.flg" "$runs" "bin/hatchlet one/path.cfg" \
    "bin/spawn_floor 1 /bin/true" | stats)" "%6.2fx" "" "reference"
row "a day's work" "50 configs, /bin/true: 25 due" "spawn_floor --direct 25" \
  "$(ratios "/bin/sh peer/reset-path.sh" "$day_runs" "bin/hatchlet $path_list" \
    "bin/spawn_floor --direct 25 /bin/true" | stats)" "%6.2fx" "<= 1.1" "<= 1.1x"
row "a day's work" "the same 50 jobs, /bin/true" "sh -c /bin/true, 25 times" \
  "$(ratios "/bin/sh peer/reset-path.sh" "$day_runs" "bin/hatchlet $path_list" \
    "bin/spawn_floor 25 /bin/true" | stats)" "%6.2fx" "<= 0.6" "<= 0.6x"
# Hatchlet as it ran every processor before: through the shell, two programs per job.
row "  shell's way" "the same 50 jobs, /bin/true" "runstring '/bin/true'" \
  "$(ratios "/bin/sh peer/reset-path.sh" "$day_runs" "bin/hatchlet $path_list" \
    "bin/hatchlet $quoted_list" | stats)" "%6.2fx" "" "reference"
path_anacron_ratios="" path_floor_ratios=""
if [ -n "$anacron" ]; then
  path_anacron_ratios=$(ratios "/bin/sh peer/reset-path.sh" "$day_runs" "bin/hatchlet $path_list" \
    "$anacron_path_cmd" | stats)
  path_floor_ratios=$(ratios "/bin/sh peer/reset-path.sh" "$day_runs" \
    "bin/spawn_floor --direct 25 /bin/true" "$anacron_path_cmd" | stats)
fi
row "a day's work" "the same 50 jobs, /bin/true" "anacron, /bin/true jobs" "$path_anacron_ratios" \
  "%6.2fx" "<= 0.5" "<= 0.5x"
row "  its floor" "spawn_floor --direct 25" "anacron, /bin/true jobs" "$path_floor_ratios" \
  "%6.2fx" "" "reference"
row "includes" "one config, 100,000 includes" "10,000 includes, x10" \
  "$(ratios "" "$day_runs" "bin/hatchlet inc/hundred.cfg" "bin/hatchlet inc/ten.cfg" 10 |
    stats)" "%6.2fx" "<= 1.3" "<= 1.3x"

# --- Memory -----------------------------------------------------------------------------------

# peak_kib CMD...: the peak resident set of the command in KiB.
if [ -x /usr/bin/time ]; then
  peak_kib() { /usr/bin/time -f %M -o rss.txt "$@" >/dev/null 2>&1 || true; tail -n 1 rss.txt; }
else
  peak_kib() { "$root/$build/bench/peak_rss" "$@" 2>/dev/null; }
fi
mem_diffs() {
  local p a b
  for ((p = 0; p < mem_pairs; ++p)); do
    # shellcheck disable=SC2086
    a=$(peak_kib bin/hatchlet $read_list)
    b=$(peak_kib /bin/true)
    echo $((a - b))
  done
}
row "memory" "peak RSS, 255 configs" "/bin/true (KiB above)" "$(mem_diffs | stats)" "%+6.0fK" \
  "<= 2048" "<= +2 MiB"

# --- Report -----------------------------------------------------------------------------------

echo
echo "Hatchlet $(banner), release build," \
  "$(file -b bin/hatchlet 2>/dev/null | grep -o 'statically linked\|dynamically linked' || echo linked)"
echo "$(nproc) CPUs, $(grep -m 1 'model name' /proc/cpuinfo | sed 's/.*: //'), kernel $(uname -r)," \
  "$(date -u '+%Y-%m-%d %H:%M UTC'), timer $timer, $pairs pairs"
echo
printf '%-13s %-30s %-27s %7s %7s %7s  %-11s %s\n' row Hatchlet against median min max budget \
  verdict
printf '%s\n' "${rows[@]}"

echo
instruction_lines

echo
if [ -x "$root/$build/bench/micro_bench" ]; then
  "$root/$build/bench/micro_bench" --benchmark_min_time="$micro_time" \
    --benchmark_min_warmup_time="$micro_time" 2>/dev/null
else
  echo "micro-benchmarks: skipped, Google Benchmark was not found"
fi

echo
failed=0
[ ${#missed[@]} -gt 0 ] || [ ${#unmeasured[@]} -gt 0 ] || echo "all budgets met"
if [ ${#missed[@]} -gt 0 ]; then
  printf 'budget missed: %s\n' "${missed[@]}"
  failed=1
fi
if [ ${#unmeasured[@]} -gt 0 ]; then
  printf 'budget not measured: %s\n' "${unmeasured[@]}"
  failed=1
fi
if [ "$failed" = 1 ] && [ "$quick" = 1 ]; then
  echo "(a quick run: budgets are reported, never enforced)"
  exit 0
fi
exit "$failed"
