#!/bin/sh
# Decodes the first, middle and last frame of a file under valgrind, each in
# a run of its own (as the analyse-and-decode fuzzer does). The decode may
# end in an error (exit status 1); a memory error, a leak or a crash fails.
# usage: valgrind_finding.sh VALGRIND ZUNT_CLI FILE
set -u
valgrind=$1 cli=$2 file=$3
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
count=$("$cli" list "$file" 2>/dev/null | wc -l)
status=0
for n in 0 $((count / 2)) $((count - 1)); do
    [ "$n" -ge 0 ] || continue
    "$valgrind" --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect,possible \
        --quiet "$cli" frame "$file" "$n" "$out/frame.tga" >/dev/null 2>"$out/log"
    rc=$?
    if [ "$rc" -ne 0 ] && [ "$rc" -ne 1 ]; then
        echo "frame $n: exit status $rc" >&2
        cat "$out/log" >&2
        status=1
    fi
done
exit $status
