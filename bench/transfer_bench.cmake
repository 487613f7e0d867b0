# bench_transfer: a 1,984 KiB firmware download into the router simulator on loopback.
add_executable(bench_transfer ${CMAKE_CURRENT_LIST_DIR}/TransferBench.cpp)
target_link_libraries(bench_transfer PRIVATE zentrova_transfer zentrova_sim zentrova_eventloop
                      benchmark::benchmark zentrova_warnings)
