#!/bin/sh
# End-to-end test: the real zunt on the sample clip under its own Xvfb.
# Checks the status line and the buttons in a screenshot, the frame picture
# against zunt-cli's frame 0, then clicks line 5 of the list and checks the
# picture against frame 5. Screenshots stay in OUTDIR.
#
# run_e2e.sh ZUNT ZUNT_CLI E2E_CHECK SAMPLE OUTDIR
set -u
ZUNT=$1 CLI=$2 CHECK=$3 SAMPLE=$4 OUT=$5
mkdir -p "$OUT"
rm -f "$OUT"/*.png "$OUT"/*.tga "$OUT/display"
for tool in Xvfb xdotool import; do
    command -v $tool >/dev/null 2>&1 || { echo "missing $tool (scripts/deps.sh installs it)"; exit 1; }
done

cleanup() {
    [ -z "${APP:-}" ] || kill "$APP" 2>/dev/null
    [ -z "${XVFB:-}" ] || kill "$XVFB" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A display number of its own: Xvfb picks a free one and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$OUT/display" 2>"$OUT/xvfb.log" &
XVFB=$!
i=0
while [ ! -s "$OUT/display" ]; do
    i=$((i + 1)); [ $i -gt 100 ] && fail "Xvfb did not start: $(cat "$OUT/xvfb.log")"
    sleep 0.1
done
DISPLAY=:$(cat "$OUT/display")
export DISPLAY
export QT_QPA_PLATFORM=xcb
unset QT_SCALE_FACTOR

cd "$OUT"
"$ZUNT" "$SAMPLE" >"$OUT/zunt.log" 2>&1 &
APP=$!
WID=$(timeout 20 xdotool search --sync --onlyvisible --name '^ZUNT V0.9( - |$)' | head -n 1)
[ -n "$WID" ] || fail "no window"
eval "$(xdotool getwindowgeometry --shell "$WID")"
WX=$X WY=$Y
echo "window $WID at $WX,$WY, ${WIDTH}x$HEIGHT"

shot() { import -window root "$OUT/$1.png"; }
# Retakes the screenshot until the check passes (the program works on).
expect() {
    name=$1; shift
    n=0
    while :; do
        shot "$name"
        if "$CHECK" "$OUT/$name.png" "$WX" "$WY" "$@"; then return 0; fi
        n=$((n + 1)); [ $n -ge 50 ] && return 1
        sleep 0.2
    done
}

# The sample has no sequence end code: the load ends with a warning box,
# over a status line that already says "Ready.".
BOX=$(timeout 20 xdotool search --sync --onlyvisible --name '^Warning$' | head -n 1)
[ -n "$BOX" ] || fail "no warning box"
shot warning
xdotool windowfocus --sync "$BOX" key Return
expect loaded status "Frame 0 of 100, I, 0:00:00" || fail "status line after the load"
"$CHECK" "$OUT/loaded.png" "$WX" "$WY" buttons || fail "buttons"

"$CLI" frame "$SAMPLE" 0 "$OUT/frame0.tga" 2>/dev/null || fail "zunt-cli frame 0"
expect loaded frame "$OUT/frame0.tga" || fail "frame 0 in the picture"

# Line 5 of the list: list at (35, 7) dialog units, lines 12 pixels apart
# from 2 pixels below its top edge.
LIST=$("$CHECK" "$OUT/loaded.png" "$WX" "$WY" where-list) || fail "list position"
set -- $LIST
xdotool mousemove $((WX + $1 + 30)) $((WY + $2 + 2 + 12 * 5 + 6)) click 1
"$CLI" frame "$SAMPLE" 5 "$OUT/frame5.tga" 2>/dev/null || fail "zunt-cli frame 5"
expect clicked frame "$OUT/frame5.tga" || fail "frame 5 after the click"
"$CHECK" "$OUT/clicked.png" "$WX" "$WY" status "Frame 5 of 100, B, 0:00:05" || fail "status line after the click"
echo "PASS (screenshots in $OUT)"
