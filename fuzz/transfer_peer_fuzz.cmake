# A real transfer against a scripted peer on loopback. The transfer library is
# rebuilt here with the fuzzer's instrumentation and ASan + UBSan; it is the
# one fuzz target with Qt objects, so moc runs for it alone.
get_target_property(transfer_fuzz_sources zentrova_transfer SOURCES)
list(TRANSFORM transfer_fuzz_sources PREPEND ${CMAKE_SOURCE_DIR}/transfer/)
set(transfer_fuzz_flags -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)

add_library(zentrova_transfer_fuzz STATIC ${transfer_fuzz_sources})
set_target_properties(zentrova_transfer_fuzz PROPERTIES AUTOMOC ON)
target_include_directories(zentrova_transfer_fuzz PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(zentrova_transfer_fuzz PRIVATE ${transfer_fuzz_flags})
target_link_libraries(zentrova_transfer_fuzz PUBLIC zentrova_res zentrova_image_fuzz
                      zentrova_explain_values Qt6::Core Qt6::Network PRIVATE zentrova_warnings)

add_executable(fuzz_transfer_peer ${CMAKE_CURRENT_LIST_DIR}/transfer_peer_fuzz.cpp)
target_compile_options(fuzz_transfer_peer PRIVATE -fsanitize=fuzzer,address,undefined
                       -fno-sanitize-recover=all)
target_link_options(fuzz_transfer_peer PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_transfer_peer PRIVATE zentrova_transfer_fuzz zentrova_warnings)
