#!/bin/sh
# Sets up a fresh Debian 12 machine with what building takes, builds the two
# programs (not the tests: scripts/test.sh installs and builds those) and
# starts ZUNT on the sample clip. Without a display it says so and shows
# zunt-cli info of the sample instead.
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
scripts/deps.sh --build
BUILD_DIR=$BUILD_DIR TARGETS="zunt zunt-cli" scripts/build.sh -DZUNT_BUILD_TESTS=OFF
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): zunt needs a desktop;" \
         "here is zunt-cli info samples/sample.mpg instead" >&2
    exec "$BUILD_DIR"/cli/zunt-cli info samples/sample.mpg
fi
exec "$BUILD_DIR"/ui/app/zunt samples/sample.mpg
