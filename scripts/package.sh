#!/bin/sh
# Builds ZUNT (scripts/build.sh, into build/) and makes the Debian package
# build/zunt_VERSION_amd64.deb from it with CPack; its dependencies come
# from dpkg-shlibdeps, so that apt pulls in libmpeg2 and Qt 6.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh
BUILD_DIR=${BUILD_DIR:-build}
BUILD_DIR=$BUILD_DIR scripts/build.sh "$@"
(cd "$BUILD_DIR" && cpack -G DEB)
ls "$BUILD_DIR"/zunt_*.deb
