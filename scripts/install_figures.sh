#!/bin/sh
# What installing ZUNT takes on a minimal Debian 12: how many packages apt
# adds and how much it fetches and puts on the disk, for the package
# (apt-get install ./zunt_*.deb, with and without recommended packages) and
# for building from source (scripts/deps.sh --build as run.sh installs it,
# and everything scripts/test.sh installs). Asked of apt in a debootstrap
# "minbase" chroot of bookworm brought up to date (only the essential
# packages and apt, 88 packages), without installing anything there.
#
# usage: scripts/install_figures.sh [DEB]     (as root, with the network;
#        the chroot stays in $CHROOT, /tmp/zunt-minbase, for the next run)
set -eu
cd "$(dirname "$0")/.."
CHROOT=${CHROOT:-/tmp/zunt-minbase}
MIRROR=http://deb.debian.org/debian
DEB=${1:-}
if [ -z "$DEB" ]; then
    for deb in build/zunt_*.deb; do [ -f "$deb" ] && DEB=$deb; done
fi

if [ ! -x "$CHROOT/usr/bin/apt-get" ]; then
    scripts/deps.sh debootstrap
    debootstrap --variant=minbase bookworm "$CHROOT" "$MIRROR"
    cat >"$CHROOT/etc/apt/sources.list" <<EOF
deb $MIRROR bookworm main
deb $MIRROR bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
EOF
    cp /etc/resolv.conf "$CHROOT/etc/resolv.conf"
    mount -t proc proc "$CHROOT/proc"
    trap 'umount "$CHROOT/proc"' EXIT
    chroot "$CHROOT" apt-get update
    chroot "$CHROOT" env DEBIAN_FRONTEND=noninteractive apt-get -y upgrade
    chroot "$CHROOT" apt-get clean
    umount "$CHROOT/proc"
    trap - EXIT
fi
cp /etc/resolv.conf "$CHROOT/etc/resolv.conf"
chroot "$CHROOT" apt-get update -qq

# apt's own summary of an installation it is told not to make.
figures() {
    label=$1
    shift
    summary=$(chroot "$CHROOT" apt-get install --assume-no "$@" 2>&1 |
        sed -n 's/^\([0-9]*\) upgraded, \([0-9]*\) newly installed.*/\2 packages/p
                s/^Need to get \(.*\) of archives.*/\1 to fetch/p
                s/^After this operation, \(.*\) of additional disk space.*/\1 on disk/p' | paste -sd, | sed 's/,/, /g')
    printf '%s: %s\n' "$label" "$summary"
}

echo "minimal Debian 12 (debootstrap minbase, $(chroot "$CHROOT" dpkg-query -W | wc -l) packages, up to date)"
if [ -n "$DEB" ]; then
    cp "$DEB" "$CHROOT/tmp/"
    name=$(basename "$DEB")
    figures "package $name" "/tmp/$name"
    figures "package $name with --no-install-recommends" --no-install-recommends "/tmp/$name"
    rm -f "$CHROOT/tmp/$name"
fi
# shellcheck disable=SC2046
figures "scripts/deps.sh --build (run.sh)" --no-install-recommends $(scripts/deps.sh --list --build)
# shellcheck disable=SC2046
figures "scripts/deps.sh (test.sh)" --no-install-recommends $(scripts/deps.sh --list)
