#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Glyphwick and starts it.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh build run
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-30G}"
cmake -S . -B build -G Ninja
cmake --build build
if [ ! -x build/app/glyphwick ]; then
  echo "Glyphwick's window is not built yet: so far the engine's run-time library,"
  echo "core library and font engine exist and are exercised by ./test.sh."
  exit 1
fi
exec build/app/glyphwick "$@"
