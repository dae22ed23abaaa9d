#!/bin/sh
# Runs zunt-cli's verbs over every committed stream and keeps what each
# printed, its exit status and the files it wrote (as MD5 sums), one text
# file per stream in OUT. Two runs compared with `diff -r` show whether a
# change altered anything a user sees:
#   scripts/cli_outputs.sh build/cli/zunt-cli /tmp/before
#   scripts/cli_outputs.sh build/cli/zunt-cli /tmp/after && diff -r /tmp/before /tmp/after
set -eu
[ $# -eq 2 ] || { echo "usage: $0 ZUNT_CLI OUT" >&2; exit 2; }
cli=$(realpath "$1")
root=$(realpath "$(dirname "$0")/..")
mkdir -p "$2"
out=$(realpath "$2")
work=$(mktemp -d)
damaged=$(mktemp -d)
trap 'rm -rf "$work" "$damaged"' EXIT

# One verb: its standard output and error, its status, then the files it left
# in the work folder beside the stream.
run() {
    echo "== $*"
    set +e
    (cd "$work" && "$cli" "$@" >"$work/.stdout" 2>"$work/.stderr")
    status=$?
    set -e
    cat "$work/.stdout"
    echo "-- stderr"
    cat "$work/.stderr"
    echo "-- status $status"
    (cd "$work" && find . -type f ! -name '.std*' ! -name "$name" | LC_ALL=C sort | while read -r f; do
        echo "-- wrote $f $(wc -c <"$f") $(md5sum <"$f" | cut -d' ' -f1)"
        rm -f "$f"
    done)
}

# Damaged copies of the system and transport streams, made the same way each
# run: bytes zeroed a third into the file, and the file cut at two thirds.
for src in "$root"/tests/fixtures/*.mpg "$root"/tests/fixtures/*.ts "$root"/tests/fixtures/*.m2ts; do
    size=$(wc -c <"$src")
    name=$(basename "$src")
    cp "$src" "$damaged/zeroed_$name"
    dd if=/dev/zero of="$damaged/zeroed_$name" bs=1 seek=$((size / 3)) count=300 conv=notrunc status=none
    head -c $((size * 2 / 3)) "$src" >"$damaged/cut_$name"
done

for src in "$root"/tests/fixtures/*.m?v "$root"/tests/fixtures/*.mpg "$root"/tests/fixtures/*.ts \
           "$root"/tests/fixtures/*.m2ts "$root"/samples/*.mpg "$root"/tests/robustness/findings/*.bin "$damaged"/*; do
    [ -f "$src" ] || continue
    name=$(basename "$src")
    cp "$src" "$work/$name"
    {
        run info "$name"
        run info --json "$name"
        run list "$name"
        run list --json "$name"
        run sheet "$name"
        count=$(cd "$work" && "$cli" list "$name" 2>/dev/null | wc -l)
        last=$((count > 0 ? count - 1 : 0))
        for n in 0 $((last / 2)) $last; do
            run frame "$name" $n f.tga
        done
        run frame --fields "$name" $last f.tga
        mkdir -p "$work/d"
        run frames "$name" 0 $((last < 3 ? last : 3)) d
        rmdir "$work/d" 2>/dev/null || true
        run demux --list "$name"
        run demux "$name"
    } >"$out/$name.txt" 2>&1
    rm -f "$work/$name"
done
