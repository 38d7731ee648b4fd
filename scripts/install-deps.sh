#!/usr/bin/env bash
# Installs what Quenmar needs to build, run and test on Debian 12. Uses sudo when not root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev fonts-liberation fonts-dejavu-core
  xvfb xauth
  # desktop-file-validate checks the program's desktop entry.
  desktop-file-utils
  # Fuzz targets: clang++, the libFuzzer and sanitizer runtimes, llvm-symbolizer for readable
  # stack traces.
  clang libclang-rt-dev llvm
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

run_as_root=()
if [ "$(id -u)" -ne 0 ]; then
  run_as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${run_as_root[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${run_as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
