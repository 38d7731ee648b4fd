#!/usr/bin/env bash
# Installs what is needed, builds Quenmar and runs every test: once with AddressSanitizer and
# UndefinedBehaviorSanitizer (leak checking on, GUI tests included), once in a normal build (GUI
# tests on the offscreen platform); then checks that the installed engine can be embedded.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

export QT_QPA_PLATFORM=offscreen
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR

"$root/scripts/build.sh" "$root/build-asan" -DQUENMAR_SANITIZE=ON -DQUENMAR_BUILD_APP=ON
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure --timeout 300)

"$root/scripts/build.sh" "$root/build" -DQUENMAR_BUILD_APP=ON
(cd "$root/build" && ctest --output-on-failure --timeout 120)

"$root/scripts/check-embedding.sh"
