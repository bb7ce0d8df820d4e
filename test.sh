#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs all tests: once in
# the normal build and once under AddressSanitizer and UndefinedBehaviorSanitizer,
# since every reader of untrusted bytes must stay clean there.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh build test
jobs="$(nproc)"

# One compiler cache for every checkout on this machine: paths are taken relative
# to the checkout and the build folder is not hashed, so a fresh clone (as CI makes)
# reuses what any earlier build compiled.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-30G}"

cmake -S . -B build -G Ninja
cmake --build build
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-asan -G Ninja -DSANITIZE=address,undefined -DVM_BENCH=OFF
cmake --build build-asan
ctest --test-dir build-asan --output-on-failure -j"$jobs"
