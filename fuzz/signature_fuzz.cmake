# The readers of key and signature files, and the checks of what they read
# against a fixed key. The signature library's sources are compiled into the
# target with the fuzzer's coverage and ASan + UBSan; libsodium comes as
# built, and the image library (zentrova_image_fuzz, from image_fuzz.cmake)
# brings the bounded file read.
set(signature_fuzz_flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
get_target_property(signature_fuzz_sources zentrova_trust SOURCES)
list(TRANSFORM signature_fuzz_sources PREPEND ${CMAKE_SOURCE_DIR}/trust/)
add_executable(fuzz_signature ${CMAKE_CURRENT_LIST_DIR}/signature_fuzz.cpp ${signature_fuzz_sources})
target_include_directories(fuzz_signature PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(fuzz_signature PRIVATE ${signature_fuzz_flags})
target_link_options(fuzz_signature PRIVATE ${signature_fuzz_flags})
target_link_libraries(fuzz_signature PRIVATE zentrova_image_fuzz PkgConfig::SODIUM zentrova_warnings)
