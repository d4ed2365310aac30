# tests/command_lines_test.cmake: the programs' command lines as a hostile or careless user
# types them: outside text (a value with a newline, an escape sequence, a long value) comes
# back as one short escaped line, and standard output that cannot be written is status 1 with
# one line, never a silent 0. The same table for every program with a command line.
# Run by CTest: cmake "-DPROGRAMS=<name>=<program>;..." -DRUN_DIR=<dir> -P command_lines_test.cmake
# (a program after its emulator when cross-built: "name=emulator|its arguments|program").
cmake_minimum_required(VERSION 3.25)

function(fail message)
  message(SEND_ERROR "${message}")
endfunction()

string(ASCII 27 escape)
string(ASCII 7 bell)
string(REPEAT "7" 5000 longValue)

# run(<name> <command> <stdout file or "">): sets status, said, shown in the caller.
macro(run_program command outputFile)
  if("${outputFile}" STREQUAL "")
    execute_process(COMMAND ${command} ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE shown ERROR_VARIABLE said
                    WORKING_DIRECTORY "${RUN_DIR}")
  else()
    execute_process(COMMAND ${command} ${ARGN} RESULT_VARIABLE status OUTPUT_FILE "${outputFile}"
                    ERROR_VARIABLE said WORKING_DIRECTORY "${RUN_DIR}")
    set(shown "")
  endif()
endmacro()

# one_line(<row> <said> <want>): said is exactly one line holding want, with no raw escape
# byte and no longer than a line needs to be.
function(one_line row said want)
  string(REGEX MATCHALL "\n" newlines "${said}")
  list(LENGTH newlines lineCount)
  if(NOT lineCount EQUAL 1)
    fail("${row}: ${lineCount} lines, expected one: '${said}'")
  endif()
  string(FIND "${said}" "${want}" at)
  if(at EQUAL -1)
    fail("${row}: '${said}' does not say '${want}'")
  endif()
  string(FIND "${said}" "${escape}" rawEscape)
  if(NOT rawEscape EQUAL -1)
    fail("${row}: a raw escape byte reached the terminal")
  endif()
  string(LENGTH "${said}" length)
  if(length GREATER 320)
    fail("${row}: a line of ${length} bytes")
  endif()
endfunction()

foreach(entry IN LISTS PROGRAMS)
  string(REGEX MATCH "^[^=]+" name "${entry}")
  string(REGEX REPLACE "^[^=]+=" "" command "${entry}")
  string(REPLACE "|" ";" command "${command}")

  # {row, what the line must say, arguments}: every program takes --threads, and each refuses
  # an option it does not know. (The escape sequences hold no bracket: CMake's lists would
  # take one for a quote.)
  set(rows
    "a newline and an escape in a value|bad thread count '4\\x0a\\x1bc'|--threads|4\n${escape}c"
    "a control byte in an option's name|'--\\x1b(0\\x07'|--${escape}(0${bell}"
    "a value of 5,000 characters|bad thread count '7777|--threads=${longValue}")
  foreach(row IN LISTS rows)
    string(REPLACE "|" ";" fields "${row}")
    list(POP_FRONT fields rowName want)
    run_program("${command}" "" ${fields})
    if(NOT status EQUAL 2)
      fail("${name}, ${rowName}: status ${status}, expected 2 (said '${said}')")
    endif()
    if(NOT shown STREQUAL "")
      fail("${name}, ${rowName}: wrote '${shown}' on standard output")
    endif()
    one_line("${name}, ${rowName}" "${said}" "${want}")
  endforeach()

  # --help into a device that takes no byte: status 1 and one line, not a silent success.
  run_program("${command}" "/dev/full" --help)
  if(NOT status EQUAL 1)
    fail("${name}, help into /dev/full: status ${status}, expected 1 (said '${said}')")
  endif()
  one_line("${name}, help into /dev/full" "${said}" "cannot write to standard output")

  # And into a standard output the program was started without, which it fills with a
  # descriptor of its own so that no file takes the number: still status 1 and one line.
  execute_process(COMMAND sh -c "\"$@\" --help >&-" sh ${command} RESULT_VARIABLE status ERROR_VARIABLE said
                  WORKING_DIRECTORY "${RUN_DIR}")
  if(NOT status EQUAL 1)
    fail("${name}, help into a closed standard output: status ${status}, expected 1 (said '${said}')")
  endif()
  one_line("${name}, help into a closed standard output" "${said}" "cannot write to standard output")
endforeach()
