#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ (the libraries instrumented for coverage
# and checked by AddressSanitizer and UBSan), seeds each target from the committed images, and runs
# every target (or the ones named) for SECONDS each, several at once. Exits 1 when any target
# found something; its log and the input that did it are under build-fuzz/findings/.
#   bash scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
# FUZZ_JOBS sets how many targets run at once (default: the number of processors).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build-fuzz}
seconds=${1:-30}
shift || true
missing=()
"$top/scripts/install-deps.sh"
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=(); [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMOR_FUZZ=ON \
  -DVELMOR_BUILD_APP=OFF -DVELMOR_BUILD_TESTS=OFF -DVELMOR_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)"
targets=("$@")
if ((${#targets[@]} == 0)); then
  for f in "$build"/fuzz/fuzz_*; do [ -x "$f" ] && targets+=("$(basename "$f")"); done
fi
findings=$build/findings
rm -rf "$findings" && mkdir -p "$findings"
# The engine's diagnostics go to standard output; -close_fd_mask=1 keeps them out of the logs.
run() {
  local t=$1 corpus=$build/corpus/$1 seeds=$build/seeds/$1 log=$findings/$1.log
  mkdir -p "$corpus"
  rm -rf "$seeds" && mkdir -p "$seeds"
  # A target writes its seeds and ends; -runs=0 keeps one without seeds from fuzzing here.
  if ! VELMOR_FUZZ_SEEDS=$seeds "$build/fuzz/$t" -runs=0 >"$log" 2>&1 || [ -z "$(ls -A "$seeds")" ]; then
    echo "$t: no seeds" >>"$log"
    return 1
  fi
  "$build/fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 -close_fd_mask=1 -timeout=25 -rss_limit_mb=4096 \
    -artifact_prefix="$findings/$t-" "$corpus" "$seeds" >>"$log" 2>&1
}
jobs=${FUZZ_JOBS:-$(nproc)}
declare -A pid
for t in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
  run "$t" &
  pid[$t]=$!
done
failed=()
for t in "${targets[@]}"; do
  if wait "${pid[$t]}"; then
    echo "== $t: $(grep -E '^stat::number_of_executed_units' "$findings/$t.log" | awk '{print $2}') runs," \
      "$(grep -E '^stat::new_units_added' "$findings/$t.log" | awk '{print $2}') new inputs, nothing found"
  else
    failed+=("$t")
    echo "== $t: FOUND SOMETHING (see $findings/$t.log)"
    grep -E "ERROR|runtime error|SUMMARY|no seeds" "$findings/$t.log" | head -n 5 || true
  fi
done
if ((${#failed[@]})); then
  echo "findings in ${#failed[@]} of ${#targets[@]} targets: ${failed[*]}"
  exit 1
fi
echo "all ${#targets[@]} targets ran ${seconds} s each and found nothing"
