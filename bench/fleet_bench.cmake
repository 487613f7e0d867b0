# bench_fleet: one image into fleets of simulated routers at once (sizes and image size on its
# command line).
add_executable(bench_fleet ${CMAKE_CURRENT_LIST_DIR}/fleet_bench.cpp)
target_link_libraries(bench_fleet PRIVATE zentrova_cli_commands zentrova_eventloop zentrova_warnings)
add_dependencies(bench_fleet zentrova-router-sim)
