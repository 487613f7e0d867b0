# Compresses arbitrary input; checks that the stream is deterministic, that
# feeding the input in pieces gives the same stream, and that the stream
# decodes back to the input with our own decoder and, when libarchive is
# found, with libarchive.
# The compressor and decoder are rebuilt with the fuzzer's coverage and
# ASan + UBSan (as the image library is), so the search sees their branches.
get_target_property(lzh_fuzz_sources zentrova_lzh SOURCES)
list(TRANSFORM lzh_fuzz_sources PREPEND ${CMAKE_SOURCE_DIR}/lzh/)
add_library(zentrova_lzh_fuzz STATIC ${lzh_fuzz_sources})
target_include_directories(zentrova_lzh_fuzz PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(zentrova_lzh_fuzz PRIVATE ${image_fuzz_flags})
target_link_libraries(zentrova_lzh_fuzz PUBLIC zentrova_image_fuzz PRIVATE zentrova_warnings)

add_executable(fuzz_lzh_roundtrip ${CMAKE_CURRENT_LIST_DIR}/lzh_fuzz.cpp)
target_compile_options(fuzz_lzh_roundtrip PRIVATE -fsanitize=fuzzer,address,undefined
                       -fno-sanitize-recover=all)
target_link_options(fuzz_lzh_roundtrip PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_lzh_roundtrip PRIVATE zentrova_lzh_fuzz zentrova_warnings)
find_package(LibArchive QUIET)
if(LibArchive_FOUND)
  # The tests' LHA wrapper and libarchive decoder (no test framework in it).
  target_sources(fuzz_lzh_roundtrip PRIVATE ${CMAKE_SOURCE_DIR}/tests/lzh/LhaDecoder.cpp)
  target_include_directories(fuzz_lzh_roundtrip PRIVATE ${CMAKE_SOURCE_DIR}/tests/lzh)
  target_link_libraries(fuzz_lzh_roundtrip PRIVATE LibArchive::LibArchive)
  target_compile_definitions(fuzz_lzh_roundtrip PRIVATE ZENTROVA_FUZZ_WITH_LIBARCHIVE=1)
endif()
