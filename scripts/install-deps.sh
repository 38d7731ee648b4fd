#!/usr/bin/env bash
# Installs the Debian 12 packages of the sets named on the command line (default: run), skipping
# those already installed. Uses sudo when not root.
#   run    build and start the program: compiler, cmake, asmjit, Qt, QCustomPlot, fonts
#   test   the tests, the embedding check and the fuzz targets (use with run)
#   fuzz   the fuzz targets alone: clang, the libFuzzer and sanitizer runtimes
#   bench  the benchmarks: Google Benchmark and muparser
set -euo pipefail

run_packages=(
  build-essential cmake
  # The engine's machine code for often-read expressions (optional: without it the engine
  # interprets every read).
  libasmjit-dev
  qt6-base-dev fonts-liberation fonts-dejavu-core
  # The plot window: QCustomPlot for Qt 6, and Qt SVG for its SVG export.
  libqcustomplot-dev libqcustomplot2.1-qt6 qt6-svg-dev
)
# pkg-config: the embedding check builds the example with the installed engine's .pc file.
# locales: the sources from which the tests compile the locales they need with localedef.
test_packages=(
  libgtest-dev pkg-config locales
  # desktop-file-validate checks the program's desktop entry.
  desktop-file-utils
)
# clang++, the libFuzzer and sanitizer runtimes, llvm-symbolizer for readable stack traces.
fuzz_packages=(
  build-essential cmake
  clang libclang-rt-dev llvm
)
bench_packages=(
  build-essential cmake pkg-config
  libbenchmark-dev libmuparser-dev
)

sets=("$@")
if [ ${#sets[@]} -eq 0 ]; then
  sets=(run)
fi
packages=()
for set in "${sets[@]}"; do
  case "$set" in
    run) packages+=("${run_packages[@]}") ;;
    # The test script also runs the fuzz targets over their corpora.
    test) packages+=("${test_packages[@]}" "${fuzz_packages[@]}") ;;
    fuzz) packages+=("${fuzz_packages[@]}") ;;
    bench) packages+=("${bench_packages[@]}") ;;
    *)
      echo "install-deps: unknown set '$set' (run, test, fuzz or bench)" >&2
      exit 2
      ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
# A package named by two sets is installed once.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++')

run_as_root=()
if [ "$(id -u)" -ne 0 ]; then
  run_as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${run_as_root[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${run_as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
