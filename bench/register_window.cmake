# The clerks' window over 100,000 registered applications against the bare engine queries.
add_executable(rpt_bench_register_window ${CMAKE_CURRENT_LIST_DIR}/register_window_main.cpp)
target_link_libraries(rpt_bench_register_window PRIVATE register_gui framework_data_gui Qt6::Sql)
target_compile_definitions(rpt_bench_register_window PRIVATE RPT_BENCH_SOURCE_DIR="${CMAKE_CURRENT_LIST_DIR}")
