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
  # Nothing asked for: a 3v3 bot match, the local character on the autopilot, to the end screen.
  echo "play: no display found; playing a 3v3 bot match on the autopilot at real speed (Ctrl-C to leave)"
  exec ./build/release/hoopwire --headless --mode single --realtime --events - --bots 2:3 --autopilot medium
fi
echo "play: no display found; running a headless single-player match at real speed (Ctrl-C to leave)"
exec ./build/release/hoopwire --headless --mode single --realtime --events - "$@"
