#!/usr/bin/env bash
# Installs what is needed, checks the desktop entry, builds Quenmar and runs every test: once
# with AddressSanitizer and UndefinedBehaviorSanitizer (leak checking on, GUI tests included);
# then checks that the installed engine can be embedded and runs each fuzz target over its corpus
# and for a short search; last the normal build (GUI tests on the offscreen platform), so that
# its ctest summary is the last line printed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

export QT_QPA_PLATFORM=offscreen
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR

desktop-file-validate "$root/app/desktop/quenmar.desktop"

"$root/scripts/build.sh" "$root/build-asan" -DQUENMAR_SANITIZE=ON -DQUENMAR_BUILD_APP=ON
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure --timeout 300)

"$root/scripts/check-embedding.sh"
"$root/scripts/fuzz.sh"

"$root/scripts/build.sh" "$root/build" -DQUENMAR_BUILD_APP=ON
(cd "$root/build" && ctest --output-on-failure --timeout 120)
