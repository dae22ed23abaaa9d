#!/bin/sh
# The core library's mutable data, as nm lists it (global and file-local),
# against the allow-list: any object not on it fails the test. State belongs
# in the object that owns it, not in a variable beside it.
#   check_symbols.sh LIBRARY ALLOWED
set -eu
[ $# -eq 2 ] || { echo "usage: $0 LIBRARY ALLOWED" >&2; exit 2; }
found=$(mktemp)
allowed=$(mktemp)
trap 'rm -f "$found" "$allowed"' EXIT
# "object.o symbol" for data in .bss and .data (b B d D) and in unique or
# weak objects (u V): what a program may change. Compiler and library
# bookkeeping is left out.
nm -C --defined-only "$1" | awk '
    /:$/ { obj = $1; sub(/:$/, "", obj); next }
    NF >= 3 && $2 ~ /^[bBdDuV]$/ {
        name = $0; sub(/^[0-9a-f]+ [a-zA-Z] /, "", name)
        if (name ~ /^(DW\.ref\.|__|\.|std::|guard variable|typeinfo|vtable)/) next
        gsub(/\[abi:cxx11\]/, "", name)  # as clang spells some names
        print obj " " name
    }' | sort -u >"$found"
grep -v '^[[:space:]]*\(#\|$\)' "$2" | sort -u >"$allowed"
extra=$(comm -23 "$found" "$allowed")
gone=$(comm -13 "$found" "$allowed")
[ -z "$gone" ] || printf 'allowed but no longer there (take it off the list):\n%s\n' "$gone"
if [ -n "$extra" ]; then
    printf 'mutable data not on the allow-list %s:\n%s\n' "$2" "$extra" >&2
    exit 1
fi
echo "$(wc -l <"$found") mutable objects, all on the allow-list"
