# Runs the match finder and the reference finder of fuzz/reference side by
# side over arbitrary input and stops at the first step where their results
# differ (uses zentrova_lzh_fuzz from lzh_fuzz.cmake).
add_executable(fuzz_lzh_match ${CMAKE_CURRENT_LIST_DIR}/lzh_match_fuzz.cpp
               ${CMAKE_CURRENT_LIST_DIR}/reference/ReferenceMatchFinder.cpp)
target_include_directories(fuzz_lzh_match PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_options(fuzz_lzh_match PRIVATE -fsanitize=fuzzer,address,undefined
                       -fno-sanitize-recover=all)
target_link_options(fuzz_lzh_match PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_lzh_match PRIVATE zentrova_lzh_fuzz zentrova_warnings)
