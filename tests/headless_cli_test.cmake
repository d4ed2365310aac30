# tests/headless_cli_test.cmake: runs ombrel-headless as a user would and checks its exit
# status, its one-line refusals and that a refused run writes no output file.
# Run by CTest: cmake -DHEADLESS=<program, after its emulator when cross-built>
# -DWRITES_PNG=<whether the build has libpng> -DWRITES_VIDEO=<whether it has FFmpeg's
# libraries> -DVIDEO_PROBE=<the program that reads a video back> -DWORK_DIR=<scratch dir> -DRUN_DIR=<dir with
# the font files> -P headless_cli_test.cmake
cmake_minimum_required(VERSION 3.25)

set(outDir "${WORK_DIR}/out")
set(out "${outDir}/out")
set(scripts "${WORK_DIR}/scripts")

function(fail message)
  message(SEND_ERROR "${message}")
endfunction()

function(fresh_dir)
  file(REMOVE_RECURSE "${outDir}")
  file(MAKE_DIRECTORY "${outDir}")
endfunction()

function(expect_no_outputs name)
  file(GLOB made "${outDir}/*")
  foreach(f "${out}.png" "${out}.colour" "${out}.depth" "${out}.state" ${made})
    if(EXISTS "${f}")
      fail("${name}: a refused run wrote ${f}")
    endif()
  endforeach()
endfunction()

# A build without libpng refuses --png before anything else, so it is asked for none.
set(pngOption)
if(WRITES_PNG)
  set(pngOption --png "${out}.png")
endif()

# refused(<name> <text the message must contain> <arguments...>)
function(refused name expected)
  fresh_dir()
  execute_process(COMMAND ${HEADLESS} ${pngOption} --raw "${out}" --state "${out}.state" ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr WORKING_DIRECTORY "${RUN_DIR}")
  if(NOT rc EQUAL 2)
    fail("${name}: exit status ${rc}, expected 2 (stderr: ${stderr})")
  endif()
  string(FIND "${stderr}" "${expected}" at)
  if(at EQUAL -1)
    fail("${name}: message '${stderr}' does not name '${expected}'")
  endif()
  string(REGEX MATCHALL "\n" newlines "${stderr}")
  list(LENGTH newlines lineCount)
  if(NOT lineCount EQUAL 1)
    fail("${name}: message is ${lineCount} lines, expected one: '${stderr}'")
  endif()
  expect_no_outputs("${name}")
endfunction()

function(script name text)
  file(WRITE "${scripts}/${name}.script" "${text}")
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${scripts}")
script(unknown "frame\nwarp 1\n")
script(malformed "frame\n\ndown 6five\n")
script(negative "tick -1\n")
script(fraction "# light moves\nframe 1.5\n")

refused("size 0x0" "0x0" --size 0x0)
refused("size 0x0 after an equals sign" "0x0" --size=0x0)
refused("thread count 0 after an equals sign" "want 1 to 1024" --threads=0)
refused("size with no value" "'--size' needs a value" --size)
refused("help with a value" "'--help' takes no value" --help=yes)
refused("unknown option with a value" "unknown option '--colour=x'" --colour=x)
refused("size -5x3" "-5x3" --size -5x3)
refused("size without a height" "1920x" --size 1920x)
refused("size beyond an int" "2147483648x1" --size 2147483648x1)
refused("size whose pixel count wraps to 1" "2147483647x2147483647" --size 2147483647x2147483647)
refused("size whose pixel count wraps to 0" "65536x65536" --size 65536x65536)
refused("unknown command" "line 2" "${scripts}/unknown.script")
refused("unknown command names it" "warp" "${scripts}/unknown.script")
refused("malformed number" "line 3" "${scripts}/malformed.script")
refused("malformed number names it" "6five" "${scripts}/malformed.script")
refused("negative tick" "-1" "${scripts}/negative.script")
refused("fractional frame count" "line 2" "${scripts}/fraction.script")
refused("missing script" "no-such.script" "${scripts}/no-such.script")
refused("script that is a directory" "${scripts}" "${scripts}")
if(NOT WRITES_PNG)
  refused("a picture from a build without libpng" "writes no PNG" --png "${out}.png")
endif()

# The start frame at a small odd size: status 0, every dump the size the screen says. Values
# after an '=' here, after a blank elsewhere.
fresh_dir()
set(pngEquals)
if(WRITES_PNG)
  set(pngEquals "--png=${out}.png")
endif()
execute_process(COMMAND ${HEADLESS} --size=33x19 ${pngEquals} "--raw=${out}" "--state=${out}.state"
                RESULT_VARIABLE rc ERROR_VARIABLE stderr WORKING_DIRECTORY "${RUN_DIR}")
if(NOT rc EQUAL 0)
  fail("start frame: exit status ${rc} (${stderr})")
endif()
foreach(suffix colour depth)
  file(SIZE "${out}.${suffix}" bytes)
  if(NOT bytes EQUAL 2508)
    fail("start frame: ${out}.${suffix} has ${bytes} bytes, expected 33*19*4 = 2508")
  endif()
endforeach()
if(WRITES_PNG)
  file(READ "${out}.png" signature LIMIT 8 HEX)
  if(NOT signature STREQUAL "89504e470d0a1a0a")
    fail("start frame: ${out}.png is not a PNG (${signature})")
  endif()
endif()
file(STRINGS "${out}.state" state)
list(GET state 0 lightLine)
list(LENGTH state stateLines)
if(NOT lightLine STREQUAL "light 0.75 0.75 0.0500000007 0.5" OR NOT stateLines EQUAL 13)
  fail("start frame: state file '${state}'")
endif()

# A script on standard input goes through the same rules: W held for one frame, then Escape.
script(stdin "down 87\nframe\nup 87\ndown 27\n")
execute_process(COMMAND ${HEADLESS} --size 16x12 --state "${out}.state" -
                INPUT_FILE "${scripts}/stdin.script" RESULT_VARIABLE rc ERROR_VARIABLE stderr
                WORKING_DIRECTORY "${RUN_DIR}")
file(STRINGS "${out}.state" state)
list(GET state 0 lightLine)
list(GET state 10 activeLine)
list(GET state 12 quitLine)
if(NOT rc EQUAL 0 OR NOT lightLine STREQUAL "light 0.75 0.800000012 0.0500000007 0.5"
   OR NOT activeLine STREQUAL "active 0" OR NOT quitLine STREQUAL "quit 1")
  fail("script on standard input: status ${rc}, state '${state}' (${stderr})")
endif()

# Video. A short script whose frames last differently (each its tick and the 30 ms sleep):
# frames 1 and 2 start at 0 and 34 ms, 3 at 68, 4 at 109, 5 and 6 at 139 and 169; it ends at 199.
if(NOT WRITES_VIDEO)
  refused("a video from a build without FFmpeg's libraries" "this build has no video output" --video "${out}.mkv")
  return()
endif()
set(flight "tick 4" "down 87" frame frame "tick 11" "up 87" rdown "move 7 -3" frame rup "tick 0" frame frame frame)
set(flightText)
foreach(line IN LISTS flight)
  string(APPEND flightText "${line}\n")
endforeach()
script(flight "${flightText}")

# probe(<variable> <file>): the probe's lines for the file, "MS WxH HASH" a frame.
function(probe variable file)
  execute_process(COMMAND ${VIDEO_PROBE} "${file}" RESULT_VARIABLE rc OUTPUT_VARIABLE lines)
  string(STRIP "${lines}" lines)
  string(REPLACE "\n" ";" lines "${lines}")
  if(NOT rc EQUAL 0)
    fail("cannot read back ${file}")
  endif()
  set(${variable} "${lines}" PARENT_SCOPE)
endfunction()

# Each frame's pixels as its own PNG dump has them: the script cut after that frame.
set(frameHashes)
set(prefix)
set(frames 0)
foreach(line IN LISTS flight)
  string(APPEND prefix "${line}\n")
  if(line STREQUAL "frame")
    math(EXPR frames "${frames} + 1")
    script(prefix "${prefix}")
    execute_process(COMMAND ${HEADLESS} --size 64x36 --png "${outDir}/frame.png" "${scripts}/prefix.script"
                    RESULT_VARIABLE rc WORKING_DIRECTORY "${RUN_DIR}")
    probe(picture "${outDir}/frame.png")
    string(REGEX REPLACE "^[0-9]+ " "" picture "${picture}")
    list(APPEND frameHashes "${picture}")
  endif()
endforeach()

# video(<name> <file> <expected lines, "MS FRAME" with FRAME counted from 1> -- <options...>)
# The lossless video holds exactly the PNG dumps' pixels, each frame at its time.
function(video name file)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "EXPECT;OPTIONS")
  file(REMOVE_RECURSE "${outDir}")
  file(MAKE_DIRECTORY "${outDir}")
  execute_process(COMMAND ${HEADLESS} --size 64x36 --video "${outDir}/${file}" ${arg_OPTIONS} "${scripts}/flight.script"
                  RESULT_VARIABLE rc ERROR_VARIABLE stderr WORKING_DIRECTORY "${RUN_DIR}")
  if(NOT rc EQUAL 0)
    fail("${name}: exit status ${rc} (${stderr})")
    return()
  endif()
  probe(lines "${outDir}/${file}")
  set(expected)
  foreach(pair IN LISTS arg_EXPECT)
    string(REPLACE " " ";" pair "${pair}")
    list(GET pair 0 ms)
    list(GET pair 1 number)
    math(EXPR index "${number} - 1")
    list(GET frameHashes ${index} hash)
    list(APPEND expected "${ms} ${hash}")
  endforeach()
  if(NOT lines STREQUAL expected)
    fail("${name}: read back as '${lines}', expected '${expected}'")
  endif()
endfunction()
video("every frame at its time" out.mkv EXPECT "0 1" "34 2" "68 3" "109 4" "139 5" "169 6")
video("20 frames a second: frame 4 is dropped, the 50 ms ticks show what is on screen then" out.mkv
      OPTIONS --fps 20 EXPECT "0 1" "50 2" "100 3" "150 5")
video("a range of frames, its first at 0" out.mkv OPTIONS --from 3 --to 4 EXPECT "0 3" "41 4")
video("5 frames a second repeat the first" out.mkv OPTIONS --fps 5 --to 1 EXPECT "0 1")

# Lossy codecs: every frame there, at the size asked for.
foreach(kind mp4 webm gif)
  fresh_dir()
  execute_process(COMMAND ${HEADLESS} --size 64x36 --video "${out}.${kind}" "${scripts}/flight.script"
                  RESULT_VARIABLE rc ERROR_VARIABLE stderr WORKING_DIRECTORY "${RUN_DIR}")
  probe(lines "${out}.${kind}")
  list(LENGTH lines count)
  list(TRANSFORM lines REPLACE "^[0-9]+ ([0-9x]+) .*" "\\1")
  list(REMOVE_DUPLICATES lines)
  if(NOT rc EQUAL 0 OR NOT count EQUAL 6 OR NOT lines STREQUAL "64x36")
    fail(".${kind}: status ${rc}, ${count} frames of ${lines}, expected 6 of 64x36 (${stderr})")
  endif()
endforeach()
# The codecs without 4:2:0 take any size, down to one pixel (too small for FFV1's many slices).
fresh_dir()
execute_process(COMMAND ${HEADLESS} --size 1x1 --video "${out}.mkv" "${scripts}/flight.script"
                RESULT_VARIABLE rc ERROR_VARIABLE stderr WORKING_DIRECTORY "${RUN_DIR}")
probe(lines "${out}.mkv")
list(LENGTH lines count)
if(NOT rc EQUAL 0 OR NOT count EQUAL 6)
  fail(".mkv at 1x1: status ${rc}, ${count} frames, expected 6 (${stderr})")
endif()
# Animated WebP is not read back by this libavformat: only its frame header is looked at.
fresh_dir()
execute_process(COMMAND ${HEADLESS} --size 64x36 --video "${out}.webp" "${scripts}/flight.script"
                RESULT_VARIABLE rc WORKING_DIRECTORY "${RUN_DIR}")
file(READ "${out}.webp" header LIMIT 16 HEX)
if(NOT rc EQUAL 0 OR NOT header MATCHES "^52494646........5745425056503858$")
  fail(".webp: status ${rc}, not an extended WebP file")
endif()

# Refusals: one line, status 2 and no file, the video's own included.
refused("a video of an extension no codec has" "names no video" --video "${out}.avi" "${scripts}/flight.script")
refused("an odd width for 4:2:0 H.264" "wants an even width and height, not 33x20" --size 33x20 --video "${out}.mp4")
refused("an odd height for 4:2:0 VP9" "wants an even width and height, not 32x19" --size 32x19 --video "${out}.webm")
refused("a quality setting the codec does not have" "GIF has none" --crf 20 --video "${out}.gif")
refused("a video option without a video" "'--fps' is for --video" --fps 30)
refused("a range past the script's frames" "--from 7 is past the script's 6 frames" --size 64x36 --from 7
        --video "${out}.mkv" "${scripts}/flight.script")
# A folder that cannot be written to: one without write permission, or, for root, whom
# permissions do not stop, /proc.
file(MAKE_DIRECTORY "${WORK_DIR}/locked")
file(CHMOD "${WORK_DIR}/locked" PERMISSIONS OWNER_READ OWNER_EXECUTE)
execute_process(COMMAND touch "${WORK_DIR}/locked/probe" RESULT_VARIABLE touched OUTPUT_QUIET ERROR_QUIET)
set(locked "${WORK_DIR}/locked")
if(touched EQUAL 0)
  set(locked /proc)
endif()
refused("a folder that cannot be written" "cannot write '${locked}/out.mp4'" --size 64x36 --video "${locked}/out.mp4")
if(EXISTS "${locked}/out.mp4")
  fail("a folder that cannot be written: ${locked}/out.mp4 was made")
endif()
file(CHMOD "${WORK_DIR}/locked" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# A write that fails midway (a file-size limit, as a full disk would) is status 1 with one
# line; a render stopped by Ctrl-C is status 130. Neither leaves its file or a temporary.
find_program(PRLIMIT prlimit)
find_program(TIMEOUT timeout)
script(long "frame 100000\n")
if(PRLIMIT)
  fresh_dir()
  execute_process(COMMAND ${PRLIMIT} --fsize=200000 ${HEADLESS} --size 64x36 --video "${out}.mkv"
                          "${scripts}/long.script"
                  RESULT_VARIABLE rc ERROR_VARIABLE stderr WORKING_DIRECTORY "${RUN_DIR}")
  file(GLOB left "${outDir}/*" "${outDir}/.*")
  if(NOT rc EQUAL 1 OR NOT stderr MATCHES "^ombrel-headless: cannot write video '[^\n]*'[^\n]*\n$" OR left)
    fail("a write that fails midway: status ${rc}, '${stderr}', left '${left}'")
  endif()
endif()
if(TIMEOUT)
  fresh_dir()
  execute_process(COMMAND ${TIMEOUT} --preserve-status -s INT 1 ${HEADLESS} --size 64x36 --video "${out}.mkv" "${scripts}/long.script"
                  RESULT_VARIABLE rc ERROR_VARIABLE stderr WORKING_DIRECTORY "${RUN_DIR}")
  file(GLOB left "${outDir}/*" "${outDir}/.*")
  if(NOT rc EQUAL 130 OR NOT stderr MATCHES "^ombrel-headless: stopped at frame [0-9]+ by an interrupt; no file written\n$"
     OR left)
    fail("an interrupt: status ${rc}, '${stderr}', left '${left}'")
  endif()
endif()
