#!/usr/bin/env bash
# Installs what is missing, builds a release and starts the game: a window where there is a display,
# otherwise a headless single-player match.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/bootstrap.sh
cmake --preset release >/dev/null
cmake --build --preset release --target hoopwire hoopwire-relay
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/release/hoopwire "$@"
fi
if [ $# -eq 0 ]; then
  # Nothing asked for: a scripted demo match, three-pointers to the end screen (about 75 s).
  echo "play: no display found; playing a scripted single-player demo match at real speed (Ctrl-C to leave)"
  exec ./build/release/hoopwire --headless --mode single --realtime --events - --input scripts/demo-match.txt
fi
echo "play: no display found; running a headless single-player match at real speed (Ctrl-C to leave)"
exec ./build/release/hoopwire --headless --mode single --realtime --events - "$@"
