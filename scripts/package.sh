#!/bin/sh
# Builds ZUNT (scripts/build.sh, into build/) with Debian's hardening flags
# (dpkg-buildflags) and makes the Debian package build/zunt_VERSION_amd64.deb
# from it with CPack; VERSION is the build's (0.9+gitN), so that a rebuilt
# package replaces the one installed. Its dependencies come from
# dpkg-shlibdeps, so that apt pulls in libmpeg2 and Qt 6.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh
BUILD_DIR=${BUILD_DIR:-build}
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
BUILD_DIR=$BUILD_DIR scripts/build.sh \
    -DCMAKE_C_FLAGS="$CPPFLAGS $CFLAGS" -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" -DCMAKE_MODULE_LINKER_FLAGS="$LDFLAGS" "$@"
rm -f "$BUILD_DIR"/zunt_*.deb
(cd "$BUILD_DIR" && cpack -G DEB)
ls "$BUILD_DIR"/zunt_*.deb
