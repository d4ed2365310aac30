# tests/headless_cli_test.cmake: runs ombrel-headless as a user would and checks its exit
# status, its one-line refusals and that a refused run writes no output file.
# Run by CTest: cmake -DHEADLESS=<program, after its emulator when cross-built>
# -DWRITES_PNG=<whether the build has libpng> -DWORK_DIR=<scratch dir> -DRUN_DIR=<dir with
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
  foreach(f "${out}.png" "${out}.colour" "${out}.depth" "${out}.state")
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

# The start frame at a small odd size: status 0, every dump the size the screen says.
fresh_dir()
execute_process(COMMAND ${HEADLESS} --size 33x19 ${pngOption} --raw "${out}" --state "${out}.state"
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
