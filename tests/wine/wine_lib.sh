# tests/wine/wine_lib.sh: the pieces of the Wine suite: a Wine prefix with a virtual desktop
# on an Xvfb screen, starting and stopping the Windows program, screenshots and exact image
# comparisons. Sourced by scripts/wine-tests.sh.

passCount=0
failCount=0

Log() { printf '%s\n' "$*"; }

Pass() {
    passCount=$((passCount + 1))
    Log "  ok   $1"
}

Fail() {
    failCount=$((failCount + 1))
    Log "  FAIL $1"
}

# Check NAME COMMAND...: one pass or one failure, named.
Check() {
    local name=$1
    shift
    if "$@"; then Pass "$name"; else Fail "$name"; fi
}

# --- Wine prefix and wineserver -------------------------------------------------------

# A fresh prefix per run. Without the overrides wineboot can open the Mono and Gecko
# installers, which wait forever for a click.
MakeWinePrefix() {
    export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    rm -rf "$WINEPREFIX"
    wineboot -i </dev/null >/dev/null 2>&1
    wineserver -w
    # A crashing program must end, not wait on a dialog.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    wineserver -w
}

# The virtual desktop's size is read when the desktop is made, so the server is ended
# around each change. A persistent server with its stdio on /dev/null keeps every later
# wine start fast and holds no pipe of ours open.
SetDesktopSize() {
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$1" /f >/dev/null 2>&1
    wineserver -w
    wineserver -p </dev/null >/dev/null 2>&1
    wine wineboot </dev/null >/dev/null 2>&1
}

# --- Xvfb -------------------------------------------------------------------------------

xvfbPid=
# StartXvfb WxH: a screen the size of the Wine desktop, so the root window is the desktop.
# The display number is picked by the server itself; -noreset keeps the pointer where the
# tests put it when a client disconnects.
StartXvfb() {
    local displayFile=$workDir/xvfb-display
    rm -f "$displayFile"
    Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset 3>"$displayFile" 2>/dev/null &
    xvfbPid=$!
    local i
    for ((i = 0; i < 100; i++)); do
        [[ -s $displayFile ]] && break
        sleep 0.1
    done
    export DISPLAY=:$(cat "$displayFile")
}

StopXvfb() {
    if [[ -n $xvfbPid ]]; then
        kill "$xvfbPid" 2>/dev/null || true
        wait "$xvfbPid" 2>/dev/null || true
        xvfbPid=
    fi
}

# --- the program --------------------------------------------------------------------------

programPid=
programResult=

# StartProgram EXE DIR: starts the executable from DIR (where the font files are, or are
# not), with the pointer already at the screen centre, so that no stray first mouse move
# carries a step.
StartProgram() {
    xdotool mousemove "$centreX" "$centreY"
    (cd "$2" && exec wine "$1" >"$2/program.log" 2>&1) &
    programPid=$!
    programResult=
}

# WaitForExit SECONDS: true when the program ended within the time; its result is then in
# programResult. A program still running is killed, by its own id.
WaitForExit() {
    local tenths=$(($1 * 10)) i
    for ((i = 0; i < tenths; i++)); do
        if ! kill -0 "$programPid" 2>/dev/null; then
            programResult=0
            wait "$programPid" || programResult=$?
            programPid=
            return 0
        fi
        sleep 0.1
    done
    kill "$programPid" 2>/dev/null || true
    wait "$programPid" 2>/dev/null || true
    programPid=
    programResult=killed
    return 1
}

# QuitsWithZero SECONDS: Escape while active ends the program within the time, result 0.
QuitsWithZero() {
    xdotool key Escape
    WaitForExit "$1" && [[ $programResult == 0 ]]
}

# --- screenshots and comparisons -----------------------------------------------------------

Shot() { import -window root "png:$1"; }

# The frame-rate figure's corner: every row and column six digits can cover.
MaskCorner() {
    convert "$1" -fill black -draw "rectangle 0,0,$maskRight,$maskBottom" "png:$2"
}

# Differing pixels of two images (ImageMagick's absolute error count, which it prints as
# 1.2e+06 once it is large), -1 when they cannot be compared.
PixelsDiffering() {
    local count
    count=$(compare -metric AE "$1" "$2" null: 2>&1) || true
    if [[ $count =~ ^[0-9]+(\.[0-9]+)?(e\+?[0-9]+)?$ ]]; then
        awk -v n="$count" 'BEGIN { printf "%d\n", n }'
    else
        echo -1
    fi
}

Same() { [[ $(PixelsDiffering "$1" "$2") == 0 ]]; }

# SameMasked A B: identical outside the figure's corner.
SameMasked() {
    MaskCorner "$1" "$1.m.png"
    MaskCorner "$2" "$2.m.png"
    Same "$1.m.png" "$2.m.png"
}

# RawToPng PREFIX: a headless raw colour dump as a picture. The words are 0x00RRGGBB in
# little-endian order, so B, G, R and a top byte that is never shown.
RawToPng() {
    convert -size "$size" -depth 8 "bgra:$1.colour" -alpha off "png:$1.png"
}

# The number of distinct colours: a screen of one colour is a bare desktop or an erased
# window, not a frame.
ColourCount() { identify -format '%k' "$1"; }

# WaitForFrame BEFORE OUT SECONDS: screenshots until the first one that shows a picture
# (not the screen from before the start and not one plain colour); that one is OUT.
WaitForFrame() {
    local before=$1 out=$2 tenths=$(($3 * 10)) i
    for ((i = 0; i < tenths; i += 2)); do
        Shot "$out"
        if ! Same "$before" "$out" && [[ $(ColourCount "$out") -gt 1 ]]; then
            return 0
        fi
        sleep 0.2
    done
    return 1
}

# WaitForStill OUT SECONDS: screenshots a second apart until two in a row are the same
# outside the corner (a glide has come to rest); the last is OUT.
WaitForStill() {
    local out=$1 seconds=$2 i
    Shot "$out.prev.png"
    for ((i = 0; i < seconds; i++)); do
        sleep 1
        Shot "$out"
        if SameMasked "$out.prev.png" "$out"; then
            return 0
        fi
        cp "$out" "$out.prev.png"
    done
    return 1
}

# HaloBox IMAGE: the bounding box "W H X Y" of the pixels with any red, outside the corner.
# The faces' texels have no red, so these are the halo's pixels; empty when there are none.
HaloBox() {
    convert "$1" -fill black -draw "rectangle 0,0,$maskRight,$maskBottom" -channel R -separate +channel \
        -threshold 0 -format '%@' info: 2>/dev/null | sed 's/[x+]/ /g'
}

# Different A B: the two images can be compared and at least one pixel differs.
Different() { [[ $(PixelsDiffering "$1" "$2") -gt 0 ]]; }

# DifferentMasked A B: at least one pixel differs outside the figure's corner.
DifferentMasked() {
    MaskCorner "$1" "$1.m.png"
    MaskCorner "$2" "$2.m.png"
    Different "$1.m.png" "$2.m.png"
}

# WaitForBlank SECONDS: until the screen is one colour, the empty desktop that a program
# leaves when it ends, so that the next start is not mistaken for the last one's picture.
WaitForBlank() {
    local tenths=$(($1 * 10)) i
    for ((i = 0; i < tenths; i += 2)); do
        Shot "$workDir/blank.png"
        [[ $(ColourCount "$workDir/blank.png") -eq 1 ]] && return 0
        sleep 0.2
    done
    return 1
}
