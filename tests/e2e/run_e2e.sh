#!/bin/sh
# End-to-end test: the real zunt under its own Xvfb at 1600x1200, looked at
# in screenshots, driven with real input (xdotool to the focused window).
# The sample clip: the status line, the buttons, frame 0 against zunt-cli's,
# a click on line 5, Tab round to the list and Ctrl+G from a button. A 720x576 interlaced DVD stream: every pixel of frame 0
# as zunt-cli writes it, then Down, Down, End and Home; Right held for 20
# frames and Ctrl+Left on a longer one, [ and ] and "Save range ..." there. A 1920x1080 frame
# (made here with FFmpeg), larger than the screen: dragged to its
# bottom-right corner; its scroll bars show after the load, the drag and
# a resize; a 16x16 file opened next shrinks the window. A name that is not UTF-8 on the command line. A load
# made long, with its percentage, stopped by Esc. F1 and Alt+Space (the
# window menu) to the about box. Screenshots stay in OUTDIR.
#
# run_e2e.sh ZUNT ZUNT_CLI E2E_CHECK SAMPLE DVD_STREAM OUTDIR
set -u
ZUNT=$1 CLI=$2 CHECK=$3 SAMPLE=$4 DVD=$5 OUT=$6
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
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$OUT/display" 2>"$OUT/xvfb.log" &
XVFB=$!
i=0
while [ ! -s "$OUT/display" ]; do
    i=$((i + 1)); [ $i -gt 100 ] && fail "Xvfb did not start: $(cat "$OUT/xvfb.log")"
    sleep 0.1
done
DISPLAY=:$(cat "$OUT/display")
export DISPLAY
export QT_QPA_PLATFORM=xcb
# What the program remembers between runs stays here, not in the user's settings.
rm -rf "$OUT/config"
export XDG_CONFIG_HOME="$OUT/config" XDG_DATA_HOME="$OUT/data"
unset QT_SCALE_FACTOR

cd "$OUT"
# Starts zunt on a file and waits for its window.
start() {
    "$ZUNT" "$1" >>"$OUT/zunt.log" 2>&1 &
    APP=$!
    WID=$(timeout 20 xdotool search --sync --onlyvisible --name '^ZUNT V0.9( - |$)' | head -n 1)
    [ -n "$WID" ] || fail "no window for $1"
    where
}
# The window's place and size (it grows after a load).
where() {
    eval "$(xdotool getwindowgeometry --shell "$WID")"
    WX=$X WY=$Y WW=$WIDTH WH=$HEIGHT
    echo "window $WID at $WX,$WY, ${WW}x$WH"
}
stop() {
    kill "$APP" 2>/dev/null
    wait "$APP" 2>/dev/null
    APP=
}
# Waits until the window has stopped growing: the same place and size for
# a second.
settle() {
    n=0 same=0
    while [ $same -lt 3 ] && [ $n -lt 40 ]; do
        before="$WX $WY $WW $WH"
        sleep 0.3
        where >/dev/null
        if [ "$before" = "$WX $WY $WW $WH" ]; then same=$((same + 1)); else same=0; fi
        n=$((n + 1))
    done
    echo "window $WID at $WX,$WY, ${WW}x$WH"
}
key() { xdotool windowfocus --sync "$WID" key "$1"; }
# A stream without a sequence end code loads with a warning box.
dismiss_warning() {
    BOX=$(timeout 5 xdotool search --sync --onlyvisible --name '^Warning$' | head -n 1)
    [ -z "$BOX" ] || xdotool windowfocus --sync "$BOX" key Return
}

start "$SAMPLE"

shot() { import -window root "$OUT/$1.png"; }
# Retakes the screenshot until the check passes (the program works on).
expect() {
    name=$1; shift
    n=0
    while :; do
        where >/dev/null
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
settle
expect loaded status "Frame 0 of 100, I, 0:00:00.00" || fail "status line after the load"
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
"$CHECK" "$OUT/clicked.png" "$WX" "$WY" status "Frame 5 of 100, B, 0:00:00.05" || fail "status line after the click"
# Tab goes round the four buttons back to the list (Down: frame 6); Ctrl+G
# asks for a frame from a button too.
"$CLI" frame "$SAMPLE" 6 "$OUT/frame6.tga" 2>/dev/null || fail "zunt-cli frame 6"
"$CLI" frame "$SAMPLE" 3 "$OUT/frame3.tga" 2>/dev/null || fail "zunt-cli frame 3"
for n in 1 2 3 4 5; do key Tab; done
key Down
expect tab_down frame "$OUT/frame6.tga" || fail "Tab did not come round to the list"
key Tab
key ctrl+g
GOTO=$(timeout 5 xdotool search --sync --onlyvisible --name '^Go to frame$' | head -n 1)
[ -n "$GOTO" ] || fail "Ctrl+G from a button asked for no frame"
xdotool windowfocus --sync "$GOTO" type 3
xdotool key Return
expect goto3 frame "$OUT/frame3.tga" || fail "frame 3 after Ctrl+G"

# No window manager runs here: the grip in the bottom-right corner still
# resizes the window.
W0=$WW H0=$WH
xdotool mousemove $((WX + WW - 4)) $((WY + WH - 4)) mousedown 1 \
    mousemove $((WX + WW + 40)) $((WY + WH + 60)) mousemove $((WX + WW + 100)) $((WY + WH + 120)) mouseup 1
settle
[ "$WW" -ge $((W0 + 90)) ] && [ "$WH" -ge $((H0 + 110)) ] || fail "the grip did not resize the window (${W0}x$H0 -> ${WW}x$WH)"
stop

# A DVD frame, interlaced: the window grows until all of it shows; the keys
# step through the frames.
start "$DVD"
settle
COUNT=$("$CLI" info "$DVD" 2>/dev/null | sed -n 's/^picCount: //p')
LAST=$((${COUNT:-0} - 1))
[ "$LAST" -gt 2 ] || fail "zunt-cli info $DVD"
for n in 0 1 2 "$LAST"; do
    "$CLI" frame "$DVD" "$n" "$OUT/dvd$n.tga" 2>/dev/null || fail "zunt-cli frame $n"
done
expect dvd0 frame "$OUT/dvd0.tga" || fail "DVD frame 0"
i=0
for step in Down:1 Down:2 End:$LAST Home:0; do
    i=$((i + 1))
    key "${step%%:*}"
    expect "dvd_key$i" frame "$OUT/dvd${step#*:}.tga" || fail "DVD frame ${step#*:} after ${step%%:*}"
done
stop

# Right held for 20 frames on a longer DVD stream (25 frames, 3 GOPs): the
# presses come faster than a click's decode run, and the last one shows
# frame 20, as zunt-cli writes it; Ctrl+Left goes back to the I-frame at 12.
VOB=$OUT/ps2_vob.mpg
cp "$(dirname "$DVD")/ps2_vob.mpg" "$VOB" || fail "copy of ps2_vob.mpg"
for n in 20 12; do
    "$CLI" frame "$VOB" "$n" "$OUT/vob$n.tga" 2>/dev/null || fail "zunt-cli frame $n of $VOB"
done
start "$VOB"
dismiss_warning
settle
xdotool windowfocus --sync "$WID" key --repeat 20 --delay 15 Right
expect vob_right20 frame "$OUT/vob20.tga" || fail "frame 20 after holding Right"
"$CHECK" "$OUT/vob_right20.png" "$WX" "$WY" status "Frame 20 of 25, B, 0:00:00.20" || fail "status line after holding Right"
key ctrl+Left
expect vob_ctrl_left frame "$OUT/vob12.tga" || fail "the I-frame before after Ctrl+Left"
# [ at frame 12, ] at 15 mark a range; the context menu's "Save range ..."
# saves it under the suggested name beside the source, as zunt-cli cut does.
key bracketleft
key Right; key Right; key Right
key bracketright
expect vob_range status "Range 12-15 (4 frames)" || fail "status line after [ and ]"
xdotool mousemove $((WX + WW / 2)) $((WY + WH / 2)) click 3
sleep 0.5
# The arrows pass over greyed items: "Show fields" is, for these
# progressive frames, so "Save range ..." is the seventh item reached.
xdotool key --delay 60 Down Down Down Down Down Down Down Return
sleep 1
xdotool key Return
SAVED=$OUT/ps2_vob_00012-00015.mpg
n=0
while [ ! -s "$SAVED" ]; do
    n=$((n + 1)); [ $n -ge 50 ] && fail "Save range wrote no $SAVED"
    sleep 0.2
done
"$CLI" cut "$VOB" 14 15 "$OUT/cli_range.mpg" >/dev/null 2>&1 || fail "zunt-cli cut"
cmp -s "$SAVED" "$OUT/cli_range.mpg" || fail "the saved range differs from zunt-cli cut's"
stop
rm -f "$VOB" "$SAVED" "$OUT/cli_range.mpg"

# A broadcast HD frame, larger than the screen: both scroll bars; a drag
# from the picture's bottom right towards its top left shows its
# bottom-right corner.
HD=$OUT/hd.m2v
ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v 3 \
    -c:v mpeg2video -q:v 20 -flags +ilme+ildct -top 1 -y "$HD" || fail "ffmpeg"
"$CLI" frame "$HD" 0 "$OUT/hd0.tga" 2>/dev/null || fail "zunt-cli frame 0 of the HD stream"
start "$HD"
dismiss_warning
settle
expect hd_top frame "$OUT/hd0.tga" top-left || fail "HD frame's top-left corner"
"$CHECK" "$OUT/hd_top.png" "$WX" "$WY" bars "$WW" "$WH" || fail "scroll bars after the load"
xdotool mousemove $((WX + WW - 60)) $((WY + WH - 60)) mousedown 1 \
    mousemove $((WX + WW / 2)) $((WY + WH / 2)) mousemove $((WX + 20)) $((WY + 200)) mouseup 1
expect hd_corner frame "$OUT/hd0.tga" bottom-right "$WW" "$WH" || fail "HD frame's bottom-right corner"
"$CHECK" "$OUT/hd_corner.png" "$WX" "$WY" bars "$WW" "$WH" || fail "scroll bars after the drag"
# Made smaller with the grip, the bars follow the window's edges.
xdotool mousemove $((WX + WW - 4)) $((WY + WH - 4)) mousedown 1 \
    mousemove $((WX + WW - 200)) $((WY + WH - 150)) mousemove $((WX + WW - 400)) $((WY + WH - 300)) mouseup 1
settle
expect hd_smaller bars "$WW" "$WH" || fail "scroll bars after a resize"
# A tiny file opened next (Ctrl+O, its name typed): the window fits it again.
TINY=$OUT/tiny.m1v
ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc2=size=16x16:rate=25 -frames:v 2 \
    -c:v mpeg1video -y "$TINY" || fail "ffmpeg"
HDW=$WW HDH=$WH
key ctrl+o
OPEN=$(timeout 10 xdotool search --sync --onlyvisible --name '^Open$' | head -n 1)
[ -n "$OPEN" ] || fail "Ctrl+O opened no file dialog"
sleep 0.5  # the dialog lists its folder first
xdotool windowfocus --sync "$OPEN" type --delay 20 "$TINY"
# The dialog's completion list may come up for the typed name and take the
# first Return, so Return goes to the dialog again while it is still shown.
# A search while that list closes can miss every window (BadWindow): the
# dialog counts as gone only when it is unmapped twice in a row.
n=0 gone=0
while [ $gone -lt 2 ]; do
    if xwininfo -id "$OPEN" 2>/dev/null | grep -q 'IsViewable'; then
        gone=0
        [ $((n % 5)) -ne 0 ] || xdotool windowfocus --sync "$OPEN" key Return 2>/dev/null
    else
        gone=$((gone + 1))
    fi
    n=$((n + 1)); [ $n -ge 50 ] && fail "the file dialog did not take $TINY"
    sleep 0.2
done
dismiss_warning
# The load and the fit take a moment: wait for the size to change first.
n=0
while where >/dev/null && [ "$WW" -ge "$HDW" ] && [ $n -lt 50 ]; do
    n=$((n + 1)); sleep 0.2
done
settle
[ "$WW" -lt 700 ] && [ "$WH" -lt 700 ] && [ "$WW" -lt "$HDW" ] || fail "the window kept ${WW}x$WH after a 16x16 file (HD: ${HDW}x$HDH)"
stop

# A file whose name is not UTF-8 ("cafe" with a Latin-1 e acute), named on the
# command line: it loads, as its bytes.
LATIN1=$OUT/$(printf 'caf\351.mpg')
cp "$SAMPLE" "$LATIN1"
start "$LATIN1"
dismiss_warning
settle
expect latin1 status "Frame 0 of 100, I, 0:00:00.00" || fail "a Latin-1 name on the command line"
stop
rm -f "$LATIN1"
# A load made long by 64 GB of holes after a short clip: the status line
# shows its percentage while the window keeps painting; Esc stops it and
# leaves no file loaded, and the window answers at once.
SLOW=$OUT/slow.m1v
ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc2=size=176x144:rate=25 -frames:v 5 \
    -c:v mpeg1video -y "$SLOW" || fail "ffmpeg"
truncate -s 64G "$SLOW" || fail "truncate"
start "$SLOW"
expect slow_loading progress "Loading video ..." || fail "no percentage while loading"
key Escape
expect slow_cancelled status "Loading cancelled" || fail "Esc did not stop the load"
[ "$(xdotool getwindowname "$WID")" = "ZUNT V0.9" ] || fail "a file is still named in the caption"
rm -f "$SLOW"

# The about box on F1, and through the window menu on Alt+Space, which no
# window manager takes here and which must not press the focused Exit.
about() { timeout 5 xdotool search --sync --onlyvisible --name '^about ZUNT$' | head -n 1; }
key F1
ABOUT=$(about)
[ -n "$ABOUT" ] || fail "F1 did not open the about box"
xdotool windowfocus --sync "$ABOUT" key Escape
sleep 0.3
[ -z "$(xdotool search --onlyvisible --name '^about ZUNT$')" ] || fail "the about box did not close"
# A stray Esc or Enter right after does not close the window.
key Escape
key Return
sleep 0.3
kill -0 "$APP" 2>/dev/null || fail "Esc or Enter closed the window"
WINDOWS=$(xdotool search --onlyvisible --pid "$APP" | wc -l)
key alt+space
n=0
while [ "$(xdotool search --onlyvisible --pid "$APP" | wc -l)" -le "$WINDOWS" ]; do
    n=$((n + 1)); [ $n -ge 25 ] && fail "Alt+Space opened no window menu"
    sleep 0.2
done
shot window_menu
xdotool key Escape
n=0
while [ "$(xdotool search --onlyvisible --pid "$APP" | wc -l)" -gt "$WINDOWS" ]; do
    n=$((n + 1)); [ $n -ge 25 ] && fail "Esc did not close the window menu"
    sleep 0.2
done
kill -0 "$APP" 2>/dev/null || fail "the program ended after Alt+Space"
# Its "Inf&o about ZUNT ..." item opens the about box.
key alt+space
sleep 0.5
xdotool key o
ABOUT=$(about)
[ -n "$ABOUT" ] || fail "the window menu's item did not open the about box"
xdotool windowfocus --sync "$ABOUT" key Return
sleep 0.3
kill -0 "$APP" 2>/dev/null || fail "the program ended"
stop

echo "PASS (screenshots in $OUT)"
