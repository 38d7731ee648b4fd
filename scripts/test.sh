#!/usr/bin/env bash
# Installs what is needed, checks the desktop entry and the layer order of the includes, builds
# Quenmar and runs every test: once with AddressSanitizer and UndefinedBehaviorSanitizer (preset
# asan: leak checking on, GUI tests included); then the threads test under ThreadSanitizer
# (preset tsan); then checks that the installed engine can be embedded and runs each fuzz target
# over its corpus and for a short search; last the normal build (preset normal, GUI tests on the
# offscreen platform), so that its ctest summary is the last line printed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" run test

export QT_QPA_PLATFORM=offscreen
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR

desktop-file-validate "$root/app/desktop/quenmar.desktop"
# Every include of the engine, the worksheet layer, the batch command and the program follows the
# layer order of docs/layers.txt (also the ctest tests labelled layers).
python3 "$root/scripts/check-layers.py"

"$root/scripts/build.sh" asan
(cd "$root" && ctest --preset asan)

# Parsers used from several threads at once, under ThreadSanitizer: the engine and that one test
# only, so the run costs a couple of minutes. A race report fails it (exit status 66).
"$root/scripts/build.sh" tsan
"$root/build-tsan/tests/engine/engine_thread_tests"

"$root/scripts/check-embedding.sh"
"$root/scripts/fuzz.sh"

"$root/scripts/build.sh" normal
(cd "$root" && ctest --preset normal)
