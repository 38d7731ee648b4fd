#!/usr/bin/env bash
# Configures and builds one of the CMakePresets.json presets (default: normal, into build/); extra
# cmake configure options may follow the preset name.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-normal}
shift || true
cd "$root"
cmake --preset "$preset" "$@"
cmake --build --preset "$preset" -j "$(nproc)"
