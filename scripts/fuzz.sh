#!/usr/bin/env bash
# Fuzzes longer than the test stage does, by hand:
#   bash scripts/fuzz.sh [SECONDS [TARGET...]]
# builds the fuzz targets into build-fuzz/ (next to TRADUTTORE_BUILD_DIR) and
# runs each named target (default: all) for SECONDS (default 600) on every
# core. New inputs are kept in build-fuzz/fuzz/corpus/<target>/, an input that
# breaks a property in build-fuzz/fuzz/crashes/; run a target on such a file
# to see it again.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/build.sh"

seconds="${1:-600}"
shift || true
dir="$BUILD_DIR-fuzz"
traduttore_build "$dir" -DCMAKE_CXX_COMPILER=clang++ -DTRADUTTORE_BUILD_FUZZERS=ON \
  -DTRADUTTORE_BUILD_TESTS=OFF -DTRADUTTORE_BUILD_BENCH=OFF

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in "$ROOT"/fuzz/fuzz_*.cpp; do
    name="$(basename "$source" .cpp)"
    targets+=("$name")
  done
fi

failed=0
for target in "${targets[@]}"; do
  echo "fuzz.sh: $target for $seconds s"
  mkdir -p "$dir/fuzz/corpus/$target" "$dir/fuzz/crashes"
  "$dir/fuzz/$target" -fork="$(nproc)" -max_total_time="$seconds" -timeout=10 \
    -artifact_prefix="$dir/fuzz/crashes/$target-" \
    "$dir/fuzz/corpus/$target" "$ROOT/fuzz/corpus/$target" || failed=1
done
exit "$failed"
