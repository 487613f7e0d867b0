# bench_transfer: a download into the router simulator on loopback, beside a plain socket client.
add_executable(bench_transfer ${CMAKE_CURRENT_LIST_DIR}/TransferBench.cpp)
target_link_libraries(bench_transfer PRIVATE zentrova_cli_commands zentrova_transfer zentrova_sim
                      zentrova_eventloop benchmark::benchmark zentrova_warnings)
