#!/bin/sh
# Sets up a fresh Debian 12 machine, builds ZUNT and runs every test.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh
# The tests too (scripts/run.sh may have configured build/ without them).
scripts/build.sh -DZUNT_BUILD_TESTS=ON
ctest --test-dir build --output-on-failure -j"$(nproc)"

# The Debian package, made from build/ and checked (installed and removed again as root).
scripts/package.sh
tests/package/check_package.sh build/zunt_*.deb samples/sample.mpg

# The core and its tests again under AddressSanitizer and UBSan.
BUILD_DIR=build-asan scripts/build.sh -DZUNT_SANITIZE=ON -DZUNT_BUILD_GUI=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j"$(nproc)"

# A short, repeatable fuzzing run of every target: a fixed count of inputs
# made with a fixed seed from the committed seeds, so that a red run means a
# fault in the tree, not a new finding by chance. Open-ended runs: scripts/fuzz.sh.
scripts/fuzz.sh --runs 3000
