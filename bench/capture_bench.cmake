add_executable(bench_capture ${CMAKE_CURRENT_LIST_DIR}/capture_bench.cpp)
target_link_libraries(bench_capture PRIVATE zentrova_sim benchmark::benchmark zentrova_warnings)
