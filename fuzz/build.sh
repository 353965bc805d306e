#!/usr/bin/env bash
# Builds every fuzz target (fuzz/*_fuzz.cpp) with clang's libFuzzer under ASan+UBSan, through CMake with
# -DQZ_FUZZ=ON (the normal builds turn the same files into corpus replay tests instead).
#   fuzz/build.sh                    build into ${FUZZ_OUT:-/tmp/qz-fuzz-build}
#   fuzz/build.sh run [SECONDS]      build, then run each target for SECONDS (default 60), at most
#                                    ${FUZZ_JOBS:-5} at a time, from its seeds in fuzz/corpus/<target>/
#   fuzz/build.sh run SECONDS T...   only the named targets
# Each run keeps its growing corpus in $FUZZ_OUT/corpus/<target>/, crash inputs in $FUZZ_OUT/crashes/<target>/
# and its log in $FUZZ_OUT/<target>.log. A crash input that a fix makes pass belongs in fuzz/corpus/<target>/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${FUZZ_OUT:-/tmp/qz-fuzz-build}"
san="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$out/cmake" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_FUZZ=ON -DQZ_BENCH=OFF \
  -DCMAKE_C_FLAGS="$san" -DCMAKE_CXX_FLAGS="$san" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
targets=()
for src in "$root"/fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
cmake --build "$out/cmake" -j "${FUZZ_BUILD_JOBS:-8}" --target "${targets[@]}"
echo "built: ${targets[*]} in $out/cmake/fuzz"

[ "${1:-}" = "run" ] || exit 0
seconds="${2:-60}"
shift $(( $# >= 2 ? 2 : $# ))
[ $# -gt 0 ] && targets=("$@")

run_one() {
  local t="$1"
  mkdir -p "$out/corpus/$t" "$out/crashes/$t"
  # One worker per target; leaks are reported by the replay tests' ASan build, not here.
  "$out/cmake/fuzz/$t" -max_total_time="$seconds" -max_len=65536 -timeout=30 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$out/crashes/$t/" "$out/corpus/$t" "$root/fuzz/corpus/$t" \
    >"$out/$t.log" 2>&1 && echo "$t: done" || echo "$t: FAILED (see $out/$t.log)"
}
running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "${FUZZ_JOBS:-5}" ]; then wait -n || true; running=$((running - 1)); fi
done
wait
for t in "${targets[@]}"; do
  printf '%-22s %s\n' "$t" "$(grep -E '^#[0-9]+.*(DONE|cov)' "$out/$t.log" | tail -1)"
done
