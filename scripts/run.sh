#!/usr/bin/env bash
# Installs what running needs, builds Quenmar and starts the program. Without a display it says so
# and computes the bundled example worksheet with the batch command instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" run
"$root/scripts/build.sh" normal

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset): the window cannot be shown here."
  echo "Computing the example worksheet examples/examples.tsk with quenmar-compute instead:"
  echo
  exec "$root/build/tools/quenmar-compute/quenmar-compute" "$root/examples/examples.tsk"
fi
exec "$root/build/app/quenmar"
