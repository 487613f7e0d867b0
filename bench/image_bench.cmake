add_executable(bench_image ${CMAKE_CURRENT_LIST_DIR}/image_bench.cpp)
target_link_libraries(bench_image PRIVATE zentrova_image benchmark::benchmark zentrova_warnings)
