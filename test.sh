#!/usr/bin/env bash
# Installs what is missing, builds the debug preset and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/bootstrap.sh
cmake --preset debug >/dev/null
cmake --build --preset debug
# The optimised programs that ./play.sh starts must build too.
cmake --preset release >/dev/null
cmake --build --preset release --target hoopwire hoopwire-relay
# The fuzz targets, a few seconds each from their corpus (scripts/fuzz.sh runs them longer).
if command -v clang++ >/dev/null 2>&1; then
  FUZZ_JOBS=6 FUZZ_SCRATCH=1 ./scripts/fuzz.sh 3
else
  echo "test.sh: clang++ missing, fuzz targets skipped"
fi
# Window tests need a display; give them a virtual one when there is none.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  exec xvfb-run -a -s "-screen 0 1280x720x24" ctest --preset debug "$@"
fi
exec ctest --preset debug "$@"
