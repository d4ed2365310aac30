# Run by CTest: regenerates the font into OUT and fails unless both files match assets/ byte
# for byte, so an edit to the glyph art cannot land without the regenerated files.
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${MAKE_FONT} ${GLYPHS} ${OUT}/text1.txt ${OUT}/text1.bmp RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ombrel-make-font failed: ${result}")
endif()
foreach(fontFile text1.txt text1.bmp)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${fontFile} ${ASSETS}/${fontFile}
    RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "assets/${fontFile} differs from the generator's output; regenerate it with "
      "ombrel-make-font tools/digit_glyphs.txt assets/text1.txt assets/text1.bmp")
  endif()
endforeach()
