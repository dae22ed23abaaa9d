#!/bin/sh
# Installs the Debian packages ZUNT needs: with no argument, everything that
# building and testing it takes; with --build, only what building the two
# programs takes (scripts/run.sh); with other arguments, those packages
# (what one script needs beyond that: the benchmarks' ffms2, say). Only
# missing ones are installed; --list [--build] prints the names instead. Runs as root or, for a normal user, through sudo.
# The one list of the packages ZUNT needs is here.
set -eu

BUILD="build-essential cmake pkg-config git libmpeg2-4-dev libpng-dev qt6-base-dev libgl-dev"
TEST="libgtest-dev libgmock-dev libbenchmark-dev
xvfb xauth xdotool imagemagick x11-utils fonts-dejavu-core
clang libclang-rt-14-dev valgrind ffmpeg python3
file lintian appstream desktop-file-utils man-db"
PACKAGES="$BUILD $TEST"
if [ "${1:-}" = --build ]; then
    PACKAGES=$BUILD
elif [ "${1:-}" = --list ]; then  # the names only, nothing installed: --list [--build]
    # shellcheck disable=SC2086  # one line of names
    if [ "${2:-}" = --build ]; then echo $BUILD; else echo $PACKAGES; fi
    exit 0
elif [ $# -gt 0 ]; then
    PACKAGES="$*"
fi

missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
$SUDO apt-get update
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
