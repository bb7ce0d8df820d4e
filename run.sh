#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Glyphwick and starts it.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh build run
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-30G}"
cmake -S . -B build -G Ninja
cmake --build build
exec build/bin/glyphwick "$@"
