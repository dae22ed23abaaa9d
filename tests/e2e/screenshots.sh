#!/bin/sh
# Screenshots of the window program for the documentation, under its own
# Xvfb: the main window with the sample clip loaded (docs/main_window.png),
# and, into OUTDIR, the context menu and both pages of the information sheet.
#
# screenshots.sh ZUNT OUTDIR
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$2"
ZUNT=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") OUT=$(cd "$2" && pwd)
rm -f "$OUT/display"
cleanup() {
    [ -z "${APP:-}" ] || kill "$APP" 2>/dev/null || true
    [ -z "${XVFB:-}" ] || kill "$XVFB" 2>/dev/null || true
    wait 2>/dev/null || true
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$OUT/display" 2>/dev/null &
XVFB=$!
while [ ! -s "$OUT/display" ]; do sleep 0.1; done
DISPLAY=:$(cat "$OUT/display")
export DISPLAY QT_QPA_PLATFORM=xcb
rm -rf "$OUT/config"
export XDG_CONFIG_HOME="$OUT/config" XDG_DATA_HOME="$OUT/data"
cd "$OUT"
"$ZUNT" "$ROOT/samples/sample.mpg" >/dev/null 2>&1 &
APP=$!
WID=$(timeout 20 xdotool search --sync --onlyvisible --name '^ZUNT V0.9$' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$WID")"
BOX=$(timeout 20 xdotool search --sync --onlyvisible --name '^Warning$' | head -n 1)
xdotool windowfocus --sync "$BOX" key Return
sleep 1
# The window has grown to show the whole frame.
eval "$(xdotool getwindowgeometry --shell "$WID")"
import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" "$ROOT/docs/main_window.png"

# Context menu: right-click beside the buttons.
xdotool mousemove $((X + 420)) $((Y + 400)) click 3
sleep 0.5
import -window root "$OUT/context_menu.png"
xdotool key Escape
sleep 0.3

# Information sheet: the "Info" button, then the "Details" tab.
xdotool mousemove $((X + 430)) $((Y + 52)) click 1
SHEET=$(timeout 10 xdotool search --sync --onlyvisible --name 'sample.mpg$' | head -n 1)
sleep 0.5
import -window root "$OUT/sheet_general.png"
eval "$(xdotool getwindowgeometry --shell "$SHEET" | sed 's/^/S_/')"
xdotool mousemove $((S_X + 80)) $((S_Y + 22)) click 1
sleep 0.5
import -window root "$OUT/sheet_details.png"
echo "docs/main_window.png and $OUT/context_menu.png, sheet_general.png, sheet_details.png"
