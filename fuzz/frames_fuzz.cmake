# The reply classifier and the frame builders. Frames.cpp is compiled into the
# target with the fuzzer's coverage and ASan + UBSan; Qt Core comes as built.
set(frames_fuzz_flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
add_executable(fuzz_frames ${CMAKE_CURRENT_LIST_DIR}/frames_fuzz.cpp
               ${CMAKE_SOURCE_DIR}/transfer/Frames.cpp ${CMAKE_SOURCE_DIR}/image/HexToUInt.cpp)
target_include_directories(fuzz_frames PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(fuzz_frames PRIVATE ${frames_fuzz_flags})
target_link_options(fuzz_frames PRIVATE ${frames_fuzz_flags})
target_link_libraries(fuzz_frames PRIVATE zentrova_res Qt6::Core zentrova_warnings)
