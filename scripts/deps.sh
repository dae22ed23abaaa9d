#!/bin/sh
# Installs the Debian packages ZUNT needs: with no argument, everything that
# building and testing it takes; with arguments, those packages (what one
# script needs beyond that: the benchmarks' ffms2, say). Only missing ones
# are installed. Runs as root or, for a normal user, through sudo.
set -eu

PACKAGES="build-essential cmake pkg-config libmpeg2-4-dev libpng-dev qt6-base-dev libgl-dev
libgtest-dev libgmock-dev libbenchmark-dev
xvfb xauth xdotool imagemagick x11-utils fonts-dejavu-core
clang libclang-rt-14-dev valgrind ffmpeg python3
file lintian appstream desktop-file-utils man-db"
[ $# -gt 0 ] && PACKAGES="$*"

missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
$SUDO apt-get update
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
