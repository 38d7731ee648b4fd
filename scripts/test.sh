#!/usr/bin/env bash
# Installs what is needed, builds Quenmar and runs every test: once with AddressSanitizer and
# UndefinedBehaviorSanitizer (leak checking on, GUI tests included); then the threads test under
# ThreadSanitizer; checks that the installed engine can be embedded and runs each fuzz target
# over its corpus and for a short search; last the normal build (GUI tests on the offscreen
# platform), so that its ctest summary is the last line printed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

export QT_QPA_PLATFORM=offscreen
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR

"$root/scripts/build.sh" "$root/build-asan" -DQUENMAR_SANITIZE=ON -DQUENMAR_BUILD_APP=ON
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure --timeout 300)

# Parsers used from several threads at once, under ThreadSanitizer: the engine and that one test
# only, so the run costs a couple of minutes. A race report fails it (exit status 66).
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUENMAR_SANITIZE_THREAD=ON -DQUENMAR_BUILD_APP=OFF
cmake --build "$root/build-tsan" -j "$(nproc)" --target engine_thread_tests
"$root/build-tsan/tests/engine/engine_thread_tests"

"$root/scripts/check-embedding.sh"
"$root/scripts/fuzz.sh"

"$root/scripts/build.sh" "$root/build" -DQUENMAR_BUILD_APP=ON
(cd "$root/build" && ctest --output-on-failure --timeout 120)
