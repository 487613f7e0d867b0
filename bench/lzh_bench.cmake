# Compression and decompression speed and the stream size of the -lh5- coder.
add_executable(bench_lzh ${CMAKE_CURRENT_LIST_DIR}/lzh_bench.cpp)
# zlib is linked into this benchmark only, to time it beside ours.
find_package(ZLIB REQUIRED)
target_link_libraries(bench_lzh PRIVATE zentrova_lzh benchmark::benchmark ZLIB::ZLIB zentrova_warnings)
