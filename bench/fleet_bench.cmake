# bench_fleet: one 1,984 KiB image into 1, 10 and 50 simulated routers at once.
add_executable(bench_fleet ${CMAKE_CURRENT_LIST_DIR}/fleet_bench.cpp)
target_link_libraries(bench_fleet PRIVATE zentrova_cli_commands zentrova_warnings)
add_dependencies(bench_fleet zentrova-router-sim)
