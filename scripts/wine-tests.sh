#!/usr/bin/env bash
# scripts/wine-tests.sh: both Windows executables run for real under Wine on Xvfb, each
# screenshot compared pixel for pixel with frames the Windows ombrel-headless draws; plus
# the import tables, and the Linux/Windows difference of the C runtimes' sinf and cosf.
# Called by scripts/test.sh; builds what it needs. Pictures stay in build/wine-tests.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source tests/wine/wine_lib.sh
source tests/wine/headless_threads.sh
suiteStart=$(date +%s)

# The suite's screen sizes; the font cases run at the first only.
sizes=(1024x768 1920x1080)

for preset in linux win64 win32; do
    if [[ ! -f build/$preset/build.ninja ]]; then
        cmake --preset "$preset" >/dev/null || { Log "wine: cannot configure $preset"; exit 1; }
    fi
    cmake --build --preset "$preset" >/dev/null || { Log "wine: cannot build $preset"; exit 1; }
done

workDir=$root/build/wine-tests
rm -rf "$workDir"
mkdir -p "$workDir"
refDir=$workDir/reference
mkdir -p "$refDir"

declare -A exePath=([x64]=$root/build/win64/Ombrel.exe [x86]=$root/build/win32/Ombrel.exe)
declare -A headlessPath=([x64]=$root/build/win64/ombrel-headless.exe [x86]=$root/build/win32/ombrel-headless.exe)
declare -A senderPath=([x64]=$root/build/win64/ombrel-send-key.exe [x86]=$root/build/win32/ombrel-send-key.exe)
declare -A triple=([x64]=x86_64-w64-mingw32 [x86]=i686-w64-mingw32)
declare -A peMagic=([x64]="PE32+" [x86]="PE32")

# --- import tables and resources ----------------------------------------------------------

Log "== import tables"
ImportsAreSystemOnly() {
    local dlls
    dlls=$(awk '/DLL Name:/ {print $3}' "$1" | LC_ALL=C sort | tr '\n' ' ')
    [[ $dlls == "GDI32.dll KERNEL32.dll USER32.dll msvcrt.dll " ]]
}
for arch in x64 x86; do
    dump=$workDir/objdump-$arch.txt
    "${triple[$arch]}-objdump" -p "${exePath[$arch]}" >"$dump"
    grep 'DLL Name' "$dump" | sed "s/^/  $arch: /"
    Check "$arch imports only USER32, GDI32, KERNEL32 and msvcrt" ImportsAreSystemOnly "$dump"
    Check "$arch is a Windows GUI program" grep -q "Subsystem.*(Windows GUI)" "$dump"
    Check "$arch magic is ${peMagic[$arch]}" grep -qF "(${peMagic[$arch]})" "$dump"
    Check "$arch carries the DPI-awareness manifest" grep -q "PerMonitorV2" "${exePath[$arch]}"
done

# --- the package ---------------------------------------------------------------------------

Log "== package"
bash scripts/package-windows.sh >/dev/null
PackageHoldsTheTestedFiles() {
    local zip=dist/ombrel-windows.zip listing
    listing=$(unzip -Z1 "$zip" | LC_ALL=C sort | tr '\n' ' ')
    [[ $listing == "README.txt x64/ x64/Ombrel.exe x64/text1.bmp x64/text1.txt x86/ x86/Ombrel.exe x86/text1.bmp x86/text1.txt " ]] \
        && unzip -p "$zip" x64/Ombrel.exe | cmp -s - "${exePath[x64]}" \
        && unzip -p "$zip" x86/Ombrel.exe | cmp -s - "${exePath[x86]}" \
        && unzip -p "$zip" x64/text1.bmp | cmp -s - assets/text1.bmp \
        && unzip -p "$zip" x86/text1.txt | cmp -s - assets/text1.txt
}
Check "dist/ombrel-windows.zip holds the readme and each tested executable beside the font files" \
    PackageHoldsTheTestedFiles

# --- Wine prefix and run directories ----------------------------------------------------------

Log "== wine prefix"
prefixStart=$(date +%s)
MakeWinePrefix "$workDir/prefix"
Log "  made in $(($(date +%s) - prefixStart)) s ($(wine --version 2>/dev/null))"

# The program reads its font by relative name, so each case is a directory of its own.
runFonts=$workDir/run-fonts
runNoFont=$workDir/run-no-font
runEmptyTxt=$workDir/run-empty-txt
runShortBmp=$workDir/run-short-bmp
mkdir -p "$runFonts" "$runNoFont" "$runEmptyTxt" "$runShortBmp"
cp assets/text1.txt assets/text1.bmp "$runFonts/"
: >"$runEmptyTxt/text1.txt"
cp assets/text1.bmp "$runEmptyTxt/"
cp assets/text1.txt "$runShortBmp/"
head -c 1000 assets/text1.bmp >"$runShortBmp/text1.bmp"

# The corner the figure can cover: six digits of glyphWidth plus glyphSpacing, less one
# spacing, by glyphHeight rows, as the shipped font says.
read -r _ glyphHeight glyphWidth glyphSpacing <assets/text1.txt
maskRight=$((6 * (glyphWidth + glyphSpacing) - glyphSpacing - 1))
maskBottom=$((glyphHeight - 1))

Log "== headless threads"
HeadlessThreadsTest

# --- headless references, and the two builds of the core against each other ---------------

# Headless scripts. The turn is one 60-pixel step with the right button held; the slide a
# step of 40 pixels left and 30 up after it, taken once or twice (Wine's virtual desktop
# can deliver the same pointer position in two mouse moves), then the glide to rest.
turnScript=$'rdown\nmove 60 0\nframe\nrup\nframe\n'
printf '%s' "$turnScript" >"$refDir/turn.txt"
for k in 1 2 3; do
    {
        printf '%s' "$turnScript"
        for ((i = 0; i < k; i++)); do printf 'move -40 -30\nframe\n'; done
        printf 'frame 120\n'
    } >"$refDir/slide$k.txt"
done
maxLightFrames=8
for ((k = 1; k <= maxLightFrames; k++)); do
    printf 'down 87\nframe %d\nup 87\nframe\n' "$k" >"$refDir/light$k.txt"
done

# Headless ARCH NAME SCRIPT|-: a Windows headless frame, as raw dumps and a picture.
Headless() {
    local script=()
    [[ $3 != - ]] && script=("$3")
    (cd "$runFonts" && wine "${headlessPath[$1]}" --size "$size" --raw "$refDir/$size-$1-$2" "${script[@]}" \
        </dev/null >/dev/null 2>&1)
    RawToPng "$refDir/$size-$1-$2"
}

# RecordsDiffering A B BYTES: records of BYTES bytes that differ between two files of equal
# length; RecordsDifferingList prints their indices.
RecordsDifferingList() {
    cmp -l "$1" "$2" | awk -v n="$3" '{print int(($1 - 1) / n)}' | uniq
}
RecordsDiffering() { RecordsDifferingList "$@" | wc -l; }

Log "== the C runtimes' sinf and cosf, Linux against Windows"
# Texture and mouse steps from the Linux build and from both Windows builds.
for arch in linux x64 x86; do
    for what in texture turns; do
        case $arch in
        linux) "$root/build/linux/ombrel-probe" "$what" "$refDir/$what-$arch.raw" ;;
        x64) wine "$root/build/win64/ombrel-probe.exe" "$what" "$refDir/$what-$arch.raw" </dev/null >/dev/null 2>&1 ;;
        x86) wine "$root/build/win32/ombrel-probe.exe" "$what" "$refDir/$what-$arch.raw" </dev/null >/dev/null 2>&1 ;;
        esac
    done
done
Check "x64 and x86 ring textures are the same bit for bit" cmp -s "$refDir/texture-x64.raw" "$refDir/texture-x86.raw"
Check "x64 and x86 sinf and cosf of every mouse step are the same bit for bit" \
    cmp -s "$refDir/turns-x64.raw" "$refDir/turns-x86.raw"
Log "  measured: $(RecordsDiffering "$refDir/texture-linux.raw" "$refDir/texture-x64.raw" 4) of 1048576 texels of the ring texture differ between Linux and Windows"
Log "  measured: $(RecordsDiffering "$refDir/turns-linux.raw" "$refDir/turns-x64.raw" 8) of 8193 mouse steps (-4096 to 4096 pixels) get a different sinf or cosf on Linux and Windows"
# The smallest step to the right whose sine or cosine differs: the turned frame it makes is
# measured at each size below.
differingStep=$(RecordsDifferingList "$refDir/turns-linux.raw" "$refDir/turns-x64.raw" 8 \
    | awk '$1 > 4096 {print $1 - 4096; exit}')
differingStep=${differingStep:-60}
printf 'rdown\nmove %d 0\nframe\nrup\nframe\n' "$differingStep" >"$refDir/differing-turn.txt"

# --- the programs on a virtual desktop ----------------------------------------------------------

# StartAndCheckFirst ARCH DIR LABEL masked|whole: starts the program from DIR, checks its first picture against the
# headless start frame (masked unless the font is broken, when no figure may be drawn) and
# leaves it running. False when no picture came.
StartAndCheckFirst() {
    local arch=$1 dir=$2 label=$3 masked=$4
    WaitForBlank 10
    Shot "$workDir/$label-before.png"
    StartProgram "${exePath[$arch]}" "$dir"
    if ! WaitForFrame "$workDir/$label-before.png" "$workDir/$label-first.png" 30; then
        Fail "$label: the program shows a picture"
        return 1
    fi
    if [[ $masked == masked ]]; then
        Check "$label: first screenshot equals the headless frame outside the figure's corner" \
            SameMasked "$workDir/$label-first.png" "$refDir/$size-x64-start.png"
    else
        Check "$label: first screenshot equals the headless frame, corner included (no figure)" \
            Same "$workDir/$label-first.png" "$refDir/$size-x64-start.png"
    fi
}

# MatchesOneOf SHOT NAME K...: true when SHOT equals, outside the corner, the headless frame
# NAME<k> for one of the ks; that k is in matchedK.
MatchesOneOf() {
    local shot=$1 name=$2 k
    shift 2
    matchedK=
    for k in "$@"; do
        if SameMasked "$shot" "$refDir/$size-x64-$name$k.png"; then
            matchedK=$k
            return 0
        fi
    done
    return 1
}

# HaloSmallerAndNearerCentre BEFORE AFTER: the halo's box is lower and its middle nearer the
# screen's centre column.
HaloSmallerAndNearerCentre() {
    local w0 h0 x0 y0 w1 h1 x1 y1
    read -r w0 h0 x0 y0 <<<"$(HaloBox "$1")"
    read -r w1 h1 x1 y1 <<<"$(HaloBox "$2")"
    Log "    halo box before ${w0}x${h0}+${x0}+${y0}, after ${w1:-none}x${h1:-}+${x1:-}+${y1:-}"
    [[ -n $w0 && -n $w1 ]] || return 1
    local d0=$((2 * x0 + w0 - 2 * centreX)) d1=$((2 * x1 + w1 - 2 * centreX))
    ((h1 < h0 && ${d1#-} < ${d0#-}))
}

# The longest session: first frame, turn, slide and rest, focus loss, resume, quit.
SessionTest() {
    local arch=$1 label="$1 $size"
    StartAndCheckFirst "$arch" "$runFonts" "$arch-$size" masked || return
    local shots=$workDir/$arch-$size
    Check "$label: the figure is drawn in the corner" Different "$shots-first.png" "$refDir/$size-x64-start.png"

    # Turn: right button down, one step right, button up. The button's implicit grab sends
    # the move to the program alone, so it is taken exactly once.
    xdotool mousedown 3; sleep 0.3
    xdotool mousemove $((centreX + 60)) "$centreY"; sleep 0.3
    xdotool mouseup 3; sleep 0.5
    Shot "$shots-turn.png"
    Check "$label: a right-button drag turns the view (equals the headless turn)" \
        SameMasked "$shots-turn.png" "$refDir/$size-x64-turn.png"

    # Slide: a plain move, then the damped glide until two screenshots a second apart agree.
    xdotool mousemove $((centreX - 40)) $((centreY - 30))
    Check "$label: after a plain mouse move the glide comes to rest" WaitForStill "$shots-rest.png" 20
    sleep 1
    Shot "$shots-rest.png"
    if MatchesOneOf "$shots-rest.png" slide 1 2 3; then
        Pass "$label: the plain move slid the view (equals the headless slide taken $matchedK time(s))"
    else
        Fail "$label: the plain move slid the view as the headless slide does"
    fi

    # Focus loss: another Wine window takes the focus; a dialog with no caret, so nothing
    # on the screen changes by itself.
    wine winver </dev/null >/dev/null 2>&1 &
    local thiefPid=$!
    local i
    for ((i = 0; i < 50; i++)); do
        sleep 0.2
        Shot "$shots-away1.png"
        Same "$shots-away1.png" "$shots-rest.png" || break
    done
    sleep 1
    Shot "$shots-away1.png"
    xdotool mousemove $((2 * centreX - 60)) $((2 * centreY - 60)); sleep 0.5
    xdotool mousemove $((2 * centreX - 120)) $((2 * centreY - 40)); sleep 0.5
    Shot "$shots-away2.png"
    Check "$label: after focus loss two screenshots a second apart are identical while the mouse moves" \
        Same "$shots-away1.png" "$shots-away2.png"

    # Escape closes the dialog; the program then gets the focus back by a click. The pointer
    # goes back to the centre first: Wine may refuse the program's own warp after a focus
    # change, and a warp skipped would turn the pointer's travel into a slide.
    xdotool key Escape
    for ((i = 0; i < 50; i++)); do
        kill -0 "$thiefPid" 2>/dev/null || break
        sleep 0.1
    done
    kill "$thiefPid" 2>/dev/null || true
    wait "$thiefPid" 2>/dev/null || true
    xdotool mousemove "$centreX" "$centreY"; sleep 0.3
    xdotool click 1; sleep 0.5
    xdotool key Escape; sleep 1.5
    Shot "$shots-resumed.png"
    Check "$label: Escape resumes the frames where they stopped" SameMasked "$shots-resumed.png" "$shots-rest.png"
    xdotool mousemove $((centreX + 30)) "$centreY"; sleep 1.5
    Shot "$shots-resumed2.png"
    Check "$label: after resuming a mouse move slides the view again" \
        DifferentMasked "$shots-resumed.png" "$shots-resumed2.png"
    Check "$label: a second Escape quits with result 0 within 5 s" QuitsWithZero 5
    [[ -n $programPid ]] && WaitForExit 1
}

# Holding W: the light goes away from the eye, so its halo shrinks and moves toward the
# centre. The hold is kept short: the light leaves the inner room after five frames.
LightTest() {
    local arch=$1 label="$1 $size"
    StartAndCheckFirst "$arch" "$runFonts" "$arch-$size-light" masked || return
    local shots=$workDir/$arch-$size-light
    # One xdotool, so that no process start under load stretches the hold.
    xdotool keydown w sleep 0.05 keyup w; sleep 0.5
    Shot "$shots-after.png"
    if MatchesOneOf "$shots-after.png" light $(seq 1 "$maxLightFrames"); then
        Pass "$label: holding W moved the light (equals the headless frame after $matchedK frame(s) with W)"
    else
        Fail "$label: holding W moved the light as the headless program does"
    fi
    Check "$label: holding W makes the halo smaller and moves it toward the centre" \
        HaloSmallerAndNearerCentre "$shots-first.png" "$shots-after.png"

    # Key messages another program posts with codes no keyboard makes: none may touch the
    # table or act as the key it would alias (343 is 256 + W; 2^32 + 87 is W cut to 32 bits).
    local codes=(256 343 65535 0x7fffffff 0xffffffff)
    [[ $arch == x64 ]] && codes+=(0x100000057 0xffffffffffffffff)
    wine "${senderPath[$arch]}" "${codes[@]}" </dev/null >/dev/null 2>&1
    sleep 1.5
    Shot "$shots-keys.png"
    Check "$label: key messages with codes of 256 and above change nothing" \
        SameMasked "$shots-keys.png" "$shots-after.png"
    Check "$label: Escape quits with result 0 within 5 s" QuitsWithZero 5
    [[ -n $programPid ]] && WaitForExit 1
}

# A missing or broken font: the program still runs, draws no figure and quits with 0.
FontTest() {
    local arch=$1 dir=$2 what=$3 label="$1 $size $3"
    StartAndCheckFirst "$arch" "$dir" "$arch-$size-$(basename "$dir")" whole || return
    Check "$label: Escape quits with result 0 within 5 s" QuitsWithZero 5
    [[ -n $programPid ]] && WaitForExit 1
}

for size in "${sizes[@]}"; do
    Log "== $size"
    width=${size%x*}
    height=${size#*x}
    centreX=$((width / 2))
    centreY=$((height / 2))
    StartXvfb "$size"
    SetDesktopSize "$size"

    Headless x64 start -
    Headless x86 start -
    Headless x64 turn "$refDir/turn.txt"
    Headless x86 turn "$refDir/turn.txt"
    for k in 1 2 3; do Headless x64 "slide$k" "$refDir/slide$k.txt"; done
    for ((k = 1; k <= maxLightFrames; k++)); do Headless x64 "light$k" "$refDir/light$k.txt"; done
    Headless x64 differing-turn "$refDir/differing-turn.txt"
    Headless x86 differing-turn "$refDir/differing-turn.txt"
    for frame in start turn differing-turn; do
        for buffer in colour depth; do
            Check "$size headless $frame frame: x64 and x86 $buffer buffers are the same bit for bit" \
                cmp -s "$refDir/$size-x64-$frame.$buffer" "$refDir/$size-x86-$frame.$buffer"
        done
        scriptArgs=()
        [[ $frame != start ]] && scriptArgs=("$refDir/$frame.txt")
        (cd "$runFonts" && "$root/build/linux/ombrel-headless" --size "$size" --raw "$refDir/$size-linux-$frame" \
            "${scriptArgs[@]}" >/dev/null 2>&1)
        Log "  measured: $(RecordsDiffering "$refDir/$size-linux-$frame.colour" "$refDir/$size-x64-$frame.colour" 4) of $((width * height)) pixels of the $frame frame differ between Linux and Windows"
    done
    Log "  (the turn is 60 pixels right; the differing turn $differingStep pixels, the smallest step whose sinf or cosf differs)"

    for arch in x64 x86; do
        SessionTest "$arch"
        LightTest "$arch"
    done
    Check "$size: x64 and x86 first screenshots are identical outside the figure's corner" \
        SameMasked "$workDir/x64-$size-first.png" "$workDir/x86-$size-first.png"

    if [[ $size == "${sizes[0]}" ]]; then
        for arch in x64 x86; do
            FontTest "$arch" "$runNoFont" "without font files"
            FontTest "$arch" "$runEmptyTxt" "with an empty text1.txt"
            FontTest "$arch" "$runShortBmp" "with a truncated text1.bmp"
        done
    fi

    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    StopXvfb
done

# A screen whose two buffers do not fit a 32-bit address space (1 GiB each, with no large-
# address flag): the 32-bit program must stop at once with its one-line message and status 1.
Log "== frame buffers that cannot be allocated"
size=1024x768
StartXvfb "$size"
SetDesktopSize 16384x16384
allocResult=0
(cd "$runFonts" && timeout 60 wine "${exePath[x86]}" </dev/null >"$workDir/alloc.log" 2>&1) || allocResult=$?
Check "x86 on a 16384x16384 desktop stops with status 1" test "$allocResult" -eq 1
# The C runtime's text-mode stderr ends the line with a carriage return.
Check "x86 on a 16384x16384 desktop says why in one line" \
    test "$(tr -d '\r' <"$workDir/alloc.log")" = "ombrel: out of memory: cannot allocate frame buffers for 16384x16384"
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
StopXvfb

# The prefix is 1.3 GB of copied DLLs; the pictures stay for inspection.
rm -rf "$workDir/prefix"
Log "wine suite took $(($(date +%s) - suiteStart)) s"
Log "wine: $passCount passed, $failCount failed"
((failCount == 0))
