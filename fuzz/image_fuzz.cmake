# Fuzz targets of the image preparation: each line parser and each whole
# conversion. The image library is rebuilt here with the fuzzer's
# instrumentation and ASan + UBSan, so any read outside a line or write outside
# a conversion buffer stops the run.
get_target_property(image_fuzz_sources zentrova_image SOURCES)
list(TRANSFORM image_fuzz_sources PREPEND ${CMAKE_SOURCE_DIR}/image/)
set(image_fuzz_flags -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)

# The words of a rejection too: every rejection must have them.
add_library(zentrova_image_fuzz STATIC ${image_fuzz_sources}
            ${CMAKE_SOURCE_DIR}/explain/RejectionWords.cpp)
target_include_directories(zentrova_image_fuzz PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(zentrova_image_fuzz PRIVATE ${image_fuzz_flags})
target_link_libraries(zentrova_image_fuzz PUBLIC zentrova_res PRIVATE zentrova_warnings)

foreach(name IN ITEMS srecord_line module_line srecord_convert module_convert)
  add_executable(fuzz_${name} ${CMAKE_CURRENT_LIST_DIR}/${name}_fuzz.cpp)
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined
                         -fno-sanitize-recover=all)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_${name} PRIVATE zentrova_image_fuzz zentrova_warnings)
endforeach()
