#!/usr/bin/env bash
# Builds everything and runs every test: the format check, the build, the sanitizer build, the
# fuzz smoke runs, the Windows build under Wine, CTest, then the checks under a real Linux
# kernel in a QEMU guest. This is what CI runs.
#
#   scripts/test.sh           the full run
#   scripts/test.sh --quick   the daily loop: build and CTest only (no sanitizers, fuzzing,
#                             Wine or virtual machine)
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ "${1:-}" == "--quick" ]]; then
  scripts/build.sh
  ctest --test-dir build --output-on-failure -j2
  exit 0
fi
scripts/install-deps.sh
scripts/format.sh --check
scripts/build.sh
scripts/test-sanitizers.sh
scripts/test-fuzz-smoke.sh
scripts/test-windows.sh
ctest --test-dir build --output-on-failure -j2
scripts/test-kernel.sh build
