# Decodes arbitrary bytes with our own -lh5- decoder, as a stream and as a
# compressed image file: no crash, no hang, output within its limit. The
# decoder is compiled into the target with the fuzzer's coverage and ASan +
# UBSan, so the search sees its branches and any read outside the stream or
# write outside the output stops the run.
set(lzh_decode_fuzz_flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
add_executable(fuzz_lzh_decode ${CMAKE_CURRENT_LIST_DIR}/lzh_decode_fuzz.cpp
               ${CMAKE_SOURCE_DIR}/lzh/Decoder.cpp)
target_include_directories(fuzz_lzh_decode PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(fuzz_lzh_decode PRIVATE ${lzh_decode_fuzz_flags})
target_link_options(fuzz_lzh_decode PRIVATE ${lzh_decode_fuzz_flags})
target_link_libraries(fuzz_lzh_decode PRIVATE zentrova_warnings)
