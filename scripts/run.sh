#!/bin/sh
# Sets up a fresh Debian 12 machine, builds ZUNT and starts it on the sample clip.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
if [ -x build/ui/app/zunt ]; then
    exec build/ui/app/zunt samples/sample.mpg
fi
build/cli/zunt-cli info samples/sample.mpg
build/cli/zunt-cli list samples/sample.mpg
