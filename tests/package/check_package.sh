#!/bin/sh
# Checks the Debian package that scripts/package.sh made: lintian finds no
# error, it holds every file an installation needs, the programs unpacked
# from it run without the build tree, its metainfo, desktop entry, manual
# pages and bash completion are valid; as root, when ZUNT is not installed
# yet, it also installs it with apt-get, uses it, removes it and checks that
# nothing of it is left.
#
# usage: check_package.sh PACKAGE.deb SAMPLE.mpg
set -eu
DEB=$(realpath "$1")
SAMPLE=$(realpath "$2")
TOP=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "check_package: $*" >&2; exit 1; }

TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# lintian: errors and warnings fail the check.
lintian --allow-root --tag-display-limit 0 "$DEB" > "$TMP/lintian" 2>&1 || true
cat "$TMP/lintian"
grep -E '^[EW]: ' "$TMP/lintian" && fail "lintian found errors or warnings"
# Built with Debian's hardening flags: lintian names no hardening tag at all.
grep -E ' hardening-' "$TMP/lintian" && fail "lintian found missing hardening flags"

# The files.
dpkg-deb -c "$DEB" | awk '{print $6}' | sed 's|^\./|/|' > "$TMP/contents"
for f in /usr/bin/zunt /usr/bin/zunt-cli \
         /usr/share/applications/zunt.desktop \
         /usr/share/icons/hicolor/48x48/apps/zunt.png \
         /usr/share/icons/hicolor/128x128/apps/zunt.png \
         /usr/share/icons/hicolor/256x256/apps/zunt.png \
         /usr/share/icons/hicolor/scalable/apps/zunt.svg \
         /usr/share/metainfo/io.github.zunt.Zunt.metainfo.xml \
         /usr/share/man/man1/zunt.1.gz /usr/share/man/man1/zunt-cli.1.gz \
         /usr/share/bash-completion/completions/zunt-cli \
         /usr/share/doc/zunt/copyright /usr/share/doc/zunt/changelog.gz \
         /usr/lib/zunt/modules/zunt-plot.so; do
    grep -qx "$f" "$TMP/contents" || fail "the package lacks $f"
done
dpkg-deb -f "$DEB" Depends | grep -q libmpeg2 || fail "no dependency on libmpeg2"
dpkg-deb -f "$DEB" Depends | grep -q libqt6widgets6 || fail "no dependency on Qt 6 Widgets"
[ "$(dpkg-deb -f "$DEB" Section)" = video ] || fail "section is not video"

# Unpacked: the programs run on their own and name no path of the build tree.
ROOT=$TMP/root
dpkg-deb -x "$DEB" "$ROOT"
VERSION=$(dpkg-deb -f "$DEB" Version)
[ "$("$ROOT/usr/bin/zunt-cli" --version)" = "zunt-cli $VERSION" ] || fail "zunt-cli --version"
[ "$(env -u DISPLAY QT_QPA_PLATFORM= "$ROOT/usr/bin/zunt" --version)" = "zunt $VERSION" ] || fail "zunt --version"
"$ROOT/usr/bin/zunt-cli" info "$SAMPLE" 2>/dev/null | grep -qx 'picCount: 100' || fail "zunt-cli info on the sample"
# The version of the build: the release, and in a git checkout the commits
# it is built from, so that each rebuilt package replaces the one installed.
RELEASE=$(sed -n 's/^project(zunt VERSION \([0-9.]*\).*/\1/p' "$TOP/CMakeLists.txt")
if COMMITS=$(git -C "$TOP" rev-list --count HEAD 2>/dev/null); then
    [ "$VERSION" = "$RELEASE+git$COMMITS" ] || fail "version $VERSION is not $RELEASE+git$COMMITS"
else
    [ "$VERSION" = "$RELEASE" ] || fail "version $VERSION is not $RELEASE"
fi
grep -q "<release version=\"$VERSION\" date=\"[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\"" \
    "$ROOT/usr/share/metainfo/io.github.zunt.Zunt.metainfo.xml" || fail "metainfo names no release $VERSION with its date"
grep -q '<screenshot type="default">' "$ROOT/usr/share/metainfo/io.github.zunt.Zunt.metainfo.xml" ||
    fail "metainfo has no screenshot"
for program in usr/bin/zunt usr/bin/zunt-cli usr/lib/zunt/modules/zunt-plot.so; do
    # Hardening: position-independent, read-only relocations bound at once,
    # stack protector and (in the programs) fortified calls.
    elf=$ROOT/$program
    readelf -h "$elf" | grep -q 'Type: *DYN' || fail "$program is not position-independent"
    readelf -lW "$elf" | grep -q GNU_RELRO || fail "$program has no RELRO segment"
    readelf -dW "$elf" | grep -qE 'BIND_NOW|FLAGS_1.*NOW' || fail "$program is not linked with -z now"
    readelf --dyn-syms -W "$elf" | grep -q __stack_chk_fail || fail "$program has no stack protector"
    case $program in usr/bin/*)
        readelf --dyn-syms -W "$elf" | grep -qE '__[a-z]+_chk@' || fail "$program has no fortified calls"
    esac
    readelf -d "$elf" | grep -qiE 'rpath|runpath' && fail "$program has a run path"
    grep -qa "$TOP" "$elf" && fail "$program names the source tree $TOP"
done
# zunt-cli loads Qt only for bitrate --png, from the plot module it finds
# relative to itself.
readelf -d "$ROOT/usr/bin/zunt-cli" | grep -qi 'NEEDED.*qt' && fail "zunt-cli links Qt"
# A PNG of 1280x480: its header chunk's name, width and height.
is_plot() { [ "$(od -An -tx1 -j12 -N12 "$1" 2>/dev/null | tr -d ' \n')" = 4948445200000500000001e0 ]; }
"$ROOT/usr/bin/zunt-cli" bitrate --png "$TMP/plot.png" "$SAMPLE" 2>/dev/null && is_plot "$TMP/plot.png" ||
    fail "zunt-cli bitrate --png from the unpacked package"

appstreamcli validate --no-net "$ROOT/usr/share/metainfo/io.github.zunt.Zunt.metainfo.xml" || fail "metainfo"
desktop-file-validate "$ROOT/usr/share/applications/zunt.desktop" || fail "desktop entry"
for mime in video/mpeg video/x-mpeg video/mpeg-system video/x-mpeg2 video/mp2t; do
    grep -q "^MimeType=.*$mime;" "$ROOT/usr/share/applications/zunt.desktop" || fail "desktop entry lacks $mime"
done
for page in zunt zunt-cli; do
    out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$ROOT/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$out" ] || fail "man $page: $out"
done
# Every verb and option that zunt-cli --help names is on its manual page.
man -l "$ROOT/usr/share/man/man1/zunt-cli.1.gz" 2>/dev/null | col -b > "$TMP/page"
"$ROOT/usr/bin/zunt-cli" --help | grep -oE -- '(^  [a-z-]+|--[a-z]+)' | sed 's/^ *//' | sort -u |
while read -r word; do
    grep -q -- "$word" "$TMP/page" || fail "the manual page does not name $word"
done
# The completion offers the verbs, then a verb's options.
words=$(bash -c ". '$ROOT/usr/share/bash-completion/completions/zunt-cli'
    COMP_WORDS=(zunt-cli fr); COMP_CWORD=1; _zunt_cli; echo \${COMPREPLY[*]}
    COMP_WORDS=(zunt-cli info --); COMP_CWORD=2; _zunt_cli; echo \${COMPREPLY[*]}")
[ "$words" = "frame frames
--json -- --help" ] || fail "bash completion gave: $words"

# Installed for real (root only, and only where ZUNT is not installed).
if [ "$(id -u)" -ne 0 ] || dpkg-query -W zunt >/dev/null 2>&1; then
    echo "check_package: installation not tried (not root, or zunt already installed)"
    exit 0
fi
exec 9>/tmp/zunt-package-install.lock
flock 9
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$DEB" > "$TMP/apt" 2>&1 ||
    { cat "$TMP/apt"; fail "apt-get install"; }
status=0
[ "$(zunt-cli --version)" = "zunt-cli $VERSION" ] || status=1
rm -f "$TMP/plot.png"
zunt-cli bitrate --png "$TMP/plot.png" "$SAMPLE" 2>/dev/null && is_plot "$TMP/plot.png" || status=1
man -w zunt-cli | grep -q zunt-cli.1 || status=1
if command -v update-desktop-database >/dev/null; then
    grep -q '^video/mpeg=.*zunt.desktop' /usr/share/applications/mimeinfo.cache || status=1
fi
DEBIAN_FRONTEND=noninteractive apt-get remove -y zunt > "$TMP/apt" 2>&1 || { cat "$TMP/apt"; fail "apt-get remove"; }
[ $status -eq 0 ] || fail "the installed package did not answer (zunt-cli --version, bitrate --png, man -w, mimeinfo.cache)"
grep -v '/$' "$TMP/contents" | while read -r f; do
    [ ! -e "$f" ] || fail "$f is left after apt-get remove"
done
if [ -f /usr/share/applications/mimeinfo.cache ] && grep -q zunt.desktop /usr/share/applications/mimeinfo.cache; then
    fail "mimeinfo.cache still names zunt.desktop"
fi
echo "check_package: installed, used and removed"
