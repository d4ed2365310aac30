# ombrel_library_copy(COPY ORIGINAL [LINKS old new ...] [OPTIONS flag ...]):
# a static library of ORIGINAL's sources built again with other flags, for a test build that
# needs the core compiled otherwise (coverage for the fuzzers, emulated AVX-512). The copy takes
# its sources, include folders, definitions and links from the original, so it follows whatever
# that becomes; LINKS names, in pairs, the linked libraries it takes a copy of instead.
function(ombrel_library_copy copy original)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "LINKS;OPTIONS")
  get_target_property(sources ${original} SOURCES)
  get_target_property(folder ${original} SOURCE_DIR)
  set(paths "")
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${folder}" OUTPUT_VARIABLE path)
    list(APPEND paths "${path}")
  endforeach()
  add_library(${copy} STATIC ${paths})
  target_include_directories(${copy} PUBLIC $<TARGET_PROPERTY:${original},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${copy} PRIVATE $<TARGET_PROPERTY:${original},COMPILE_DEFINITIONS>)
  get_target_property(links ${original} LINK_LIBRARIES)
  while(arg_LINKS)
    list(POP_FRONT arg_LINKS old new)
    list(TRANSFORM links REPLACE "^${old}$" ${new})
  endwhile()
  target_link_libraries(${copy} PUBLIC ${links})
  target_compile_options(${copy} PRIVATE ${arg_OPTIONS})
endfunction()
