# The readers of the files a user hands the programs: a capture to replay
# (sim/CaptureReader), a report to rerun (cli/RerunReport) and a hosts file
# (cli/RouterList), each from memory, as the program reads it after the file
# is opened. Each reader is compiled into its target with the fuzzer's
# coverage and ASan + UBSan; Qt Core comes as built. The image library
# (zentrova_image_fuzz, from image_fuzz.cmake) brings the bounded file read.
set(readers_fuzz_flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
set(readers_address_sources ${CMAKE_SOURCE_DIR}/transfer/RouterAddress.cpp
    ${CMAKE_SOURCE_DIR}/transfer/NumberField.cpp)

add_executable(fuzz_capture ${CMAKE_CURRENT_LIST_DIR}/capture_fuzz.cpp
               ${CMAKE_SOURCE_DIR}/sim/CaptureReader.cpp ${CMAKE_SOURCE_DIR}/sim/JsonSpans.cpp
               ${CMAKE_SOURCE_DIR}/transfer/Capture.cpp)
# A rerun checks the image's SHA-256 against the report's, with libcrypto.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
add_executable(fuzz_rerun_report ${CMAKE_CURRENT_LIST_DIR}/rerun_report_fuzz.cpp
               ${CMAKE_SOURCE_DIR}/cli/RerunReport.cpp ${CMAKE_SOURCE_DIR}/transfer/Sha256.cpp
               ${readers_address_sources})
target_link_libraries(fuzz_rerun_report PRIVATE OpenSSL::Crypto)
add_executable(fuzz_hosts ${CMAKE_CURRENT_LIST_DIR}/hosts_fuzz.cpp
               ${CMAKE_SOURCE_DIR}/cli/RouterList.cpp ${readers_address_sources})
foreach(target IN ITEMS fuzz_capture fuzz_rerun_report fuzz_hosts)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${readers_fuzz_flags})
  target_link_options(${target} PRIVATE ${readers_fuzz_flags})
  target_link_libraries(${target} PRIVATE zentrova_image_fuzz zentrova_explain_values zentrova_res
                        Qt6::Core Qt6::Network zentrova_warnings)
endforeach()
