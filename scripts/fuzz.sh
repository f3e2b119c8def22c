#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer) in
# build/fuzz and runs every target for SECONDS each (default 60) over a copy of its seeds. Before
# fuzzing, a target replays the inputs kept under fuzz/findings/<target>/: a kept finding that
# still fails counts as a finding. Prints per target the inputs tried and the findings (crash
# files, copied to build/fuzz/findings/<target>/), and exits non-zero when any target found
# something or could not run.
#
#   bash scripts/fuzz.sh [SECONDS]
#
# VRQ_FUZZ_JOBS sets how many targets run at once (default: half the cores, at least 1).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-60}
case "$seconds" in '' | *[!0-9]*) echo "usage: $0 [SECONDS]" >&2; exit 2 ;; esac

bash scripts/setup.sh
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DVRQ_FUZZ=ON \
  -DBUILD_TESTING=OFF > /dev/null
cmake --build build/fuzz --target vrq_fuzz_all

targets_file=build/fuzz/fuzz-targets.tsv
[ -s "$targets_file" ] || { echo "fuzz: no targets listed in $targets_file" >&2; exit 1; }

work=$(mktemp -d /tmp/vrq-fuzz-run.XXXXXX)
trap 'rm -rf "$work"' EXIT
findings_out=build/fuzz/findings
rm -rf "$findings_out"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
jobs=${VRQ_FUZZ_JOBS:-$(( $(nproc) / 2 ))}
[ "$jobs" -ge 1 ] || jobs=1

# One target: replay its kept findings, then fuzz. Leaves its report in $work/<name>/report and
# its exit status (0 clean, 1 something found) in $work/<name>/status.
run_target() {
  local name=$1 program=$2 seeds=$3 dict=$4
  local dir="$work/$name"
  mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/tmp"
  [ -d "$seeds" ] && cp -r "$seeds/." "$dir/corpus/"
  local found=0 report="$dir/report"
  : > "$report"

  local kept=()
  if [ -d "$root/fuzz/findings/$name" ]; then
    while IFS= read -r -d '' f; do kept+=("$f"); done < <(find "$root/fuzz/findings/$name" -type f -print0 | sort -z)
  fi
  if [ ${#kept[@]} -gt 0 ]; then
    mkdir -p "$dir/replay"
    if ! TMPDIR="$dir/tmp" "$program" -artifact_prefix="$dir/replay/" "${kept[@]}" > "$dir/replay.log" 2>&1; then
      echo "  a kept finding under fuzz/findings/$name still fails:" >> "$report"
      grep -E '^==FUZZ==|^SUMMARY:|ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error:' "$dir/replay.log" \
        | head -5 | sed 's/^/    /' >> "$report" || true
      found=1
    fi
  fi

  local args=(-max_total_time="$seconds" -timeout=25 -print_final_stats=1
              -artifact_prefix="$dir/artifacts/")
  [ -n "$dict" ] && args+=(-dict="$dict")
  local rc=0
  TMPDIR="$dir/tmp" "$program" "${args[@]}" "$dir/corpus" > "$dir/fuzz.log" 2>&1 || rc=$?
  local tried
  tried=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/fuzz.log" | tail -1)
  if [ -z "$tried" ]; then
    tried=$(grep -oE '^#[0-9]+' "$dir/fuzz.log" | tail -1 | tr -d '#' || true)
  fi
  local crashes=()
  while IFS= read -r -d '' f; do crashes+=("$f"); done < <(find "$dir/artifacts" -type f -print0 | sort -z)
  echo "  inputs tried: ${tried:-0}" >> "$report"
  if [ ${#crashes[@]} -gt 0 ]; then
    found=1
    mkdir -p "$root/$findings_out/$name"
    cp "${crashes[@]}" "$root/$findings_out/$name/"
    for f in "${crashes[@]}"; do echo "  finding: $findings_out/$name/$(basename "$f")" >> "$report"; done
    grep -E '^==FUZZ==|^SUMMARY:|ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error:' "$dir/fuzz.log" \
      | head -5 | sed 's/^/    /' >> "$report" || true
    cp "$dir/fuzz.log" "$root/$findings_out/$name/fuzz.log"
  elif [ "$rc" -ne 0 ]; then
    found=1
    echo "  the fuzzer stopped with status $rc and no crash file; its log's end:" >> "$report"
    tail -15 "$dir/fuzz.log" | sed 's/^/    /' >> "$report"
  else
    echo "  new findings: none" >> "$report"
  fi
  echo "$found" > "$dir/status"
}

names=()
while IFS=$'\t' read -r name program seeds dict; do
  [ -n "$name" ] || continue
  names+=("$name")
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_target "$name" "$program" "$seeds" "$dict" &
done < "$targets_file"
wait

passed=0
failed=0
for name in "${names[@]}"; do
  echo "$name:"
  cat "$work/$name/report"
  if [ "$(cat "$work/$name/status" 2>/dev/null || echo 1)" = 0 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
