#!/usr/bin/env bash
# Installs the engine alone, as a static and as a shared library, into throw-away prefixes and
# builds examples/embedding (C++) and examples/c_embedding (C, through quenmar/quenmar.h) against
# each installed copy, once with find_package and once with the flags pkg-config gives. Every
# build of an example must print its expected-output.txt exactly.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
examples=$root/examples
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "check-embedding: $*" >&2
    exit 1
}

# Runs the program given and compares what it prints with the expected output of the example
# named first.
check_output() {
    local example=$1 label=$2
    shift 2
    "$@" >"$work/out.txt" || fail "$label: the example exited with status $?"
    diff -u "$examples/$example/expected-output.txt" "$work/out.txt" ||
        fail "$label: the output differs"
    echo "check-embedding: $label: output as expected"
}

# A shared build must really load the installed library, under its versioned name.
expect_shared() {
    # Not piped into grep -q: with pipefail, ldd dying of SIGPIPE after an early match would fail.
    local libraries
    libraries=$(ldd "$1")
    grep -q 'libquenmar-engine\.so\.[0-9]\+ => /' <<<"$libraries" ||
        fail "$1 does not load the installed libquenmar-engine.so.<major>"
}

for kind in static shared; do
    shared=OFF
    [[ $kind == shared ]] && shared=ON
    build=$work/$kind/build
    prefix=$work/$kind/prefix

    cmake -S "$root" -B "$build" --log-level=WARNING -DCMAKE_BUILD_TYPE=Release \
        -DQUENMAR_BUILD_APP=OFF -DQUENMAR_BUILD_TESTS=OFF -DBUILD_SHARED_LIBS=$shared
    cmake --build "$build" --target quenmar_engine -j2
    cmake --install "$build" --component engine --prefix "$prefix" >/dev/null

    for example in embedding c_embedding; do
        cmake -S "$examples/$example" -B "$work/$kind/$example" --log-level=WARNING \
            -DCMAKE_PREFIX_PATH="$prefix"
        cmake --build "$work/$kind/$example" -j2
        # The CMake build keeps the installed library's folder in the program's run path.
        check_output $example "$kind library, $example, find_package" "$work/$kind/$example/$example"
        if [[ $kind == shared ]]; then expect_shared "$work/$kind/$example/$example"; fi
    done

    pcfile=$(find "$prefix" -name quenmar-engine.pc)
    [[ -n $pcfile ]] || fail "$kind library: no quenmar-engine.pc installed"
    pcdir=$(dirname "$pcfile")
    libdir=$(PKG_CONFIG_PATH=$pcdir pkg-config --variable=libdir quenmar-engine)
    # A static library needs what it links itself (Libs.private: the assembler library and, for
    # a C program, the C++ runtime).
    pcoptions=(--cflags --libs)
    [[ $kind == static ]] && pcoptions+=(--static)
    read -ra flags <<<"$(PKG_CONFIG_PATH=$pcdir pkg-config "${pcoptions[@]}" quenmar-engine)"
    g++ -std=c++20 "$examples/embedding/main.cpp" "${flags[@]}" -o "$work/$kind/embedding-pc"
    gcc -std=c11 -Wall -Wextra -Werror "$examples/c_embedding/main.c" "${flags[@]}" -lm \
        -o "$work/$kind/c_embedding-pc"
    export LD_LIBRARY_PATH=$libdir
    for example in embedding c_embedding; do
        check_output $example "$kind library, $example, pkg-config" "$work/$kind/$example-pc"
        if [[ $kind == shared ]]; then expect_shared "$work/$kind/$example-pc"; fi
    done
    unset LD_LIBRARY_PATH
done
