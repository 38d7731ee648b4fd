#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each one: first every input of
# its committed corpus once, then a short bounded search. New inputs go to a temporary folder,
# never into the committed corpus. Exits non-zero when any target crashes, leaks, hangs or meets
# undefined behaviour; the failing input is kept under build-fuzz/fuzz-artifacts.
#
# QUENMAR_FUZZ_SECONDS sets the length of each bounded search (default 50).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" fuzz

build="$root/build-fuzz"
seconds=${QUENMAR_FUZZ_SECONDS:-50}

# The fuzz preset: clang, build-fuzz/, the four targets.
"$root/scripts/build.sh" fuzz

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"

# Target, longest input, and its dictionary (or nothing).
targets=(
  "expression_fuzz 4096 $root/fuzz/compile.dict"
  "worksheet_fuzz 16384 $root/fuzz/worksheet.dict"
  "task_file_fuzz 16384 -"
  "recogniser_fuzz 200 $root/fuzz/recogniser.dict"
)

# The last coverage figures a libFuzzer log printed.
coverage() {
  grep -E 'cov: [0-9]+ ft: [0-9]+' "$1" | tail -n 1 | sed -E 's/.*(cov: [0-9]+ ft: [0-9]+).*/\1/'
}

failed=0
summary=()
for entry in "${targets[@]}"; do
  read -r target max_len dict <<<"$entry"
  binary="$build/fuzz/$target"
  corpus="$root/fuzz/corpus/$target"
  options=(-max_len="$max_len" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$artifacts/$target-")
  if [ "$dict" != "-" ]; then
    options+=(-dict="$dict")
  fi
  log="$work/$target.log"

  # The committed inputs, each once.
  if ! "$binary" "${options[@]}" -runs=0 "$corpus" >"$log" 2>&1; then
    tail -n 40 "$log"
    summary+=("$target: FAILED on its committed corpus")
    failed=1
    continue
  fi

  # A short search that starts from the committed inputs and writes new ones to $work only.
  mkdir -p "$work/$target"
  if ! "$binary" "${options[@]}" -max_total_time="$seconds" "$work/$target" "$corpus" \
    >"$log" 2>&1; then
    tail -n 40 "$log"
    summary+=("$target: FAILED in the search, $(coverage "$log"); input kept in $artifacts")
    failed=1
    continue
  fi
  found=$(find "$work/$target" -type f | wc -l)
  summary+=("$target: ok, ${seconds}s, $(coverage "$log"), $found new inputs")
done

printf '%s\n' "${summary[@]}"
exit "$failed"
