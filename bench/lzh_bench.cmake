# Compression speed and output size of the -lh5- encoder.
add_executable(bench_lzh ${CMAKE_CURRENT_LIST_DIR}/lzh_bench.cpp)
target_link_libraries(bench_lzh PRIVATE zentrova_lzh benchmark::benchmark zentrova_warnings)
