# The register window's summary page over a million applications and their status history,
# against sqlite3 and psql running the same queries.
add_executable(rpt_bench_summary ${CMAKE_CURRENT_LIST_DIR}/summary_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BenchCommon.cpp ${CMAKE_CURRENT_LIST_DIR}/BenchCommon.h)
target_link_libraries(rpt_bench_summary PRIVATE register_gui Qt6::Sql)
target_compile_definitions(rpt_bench_summary PRIVATE RPT_BENCH_SOURCE_DIR="${CMAKE_CURRENT_LIST_DIR}")
