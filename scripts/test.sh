#!/bin/sh
# Sets up a fresh Debian 12 machine, builds ZUNT and runs every test.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"
