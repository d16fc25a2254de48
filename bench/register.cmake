# The register's benchmark: import into SQLite and PostgreSQL, and the clerks' search over a
# million applications, each against its bare contender in the same run.
add_executable(rpt_bench_register
  ${CMAKE_CURRENT_LIST_DIR}/register_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BenchCommon.cpp ${CMAKE_CURRENT_LIST_DIR}/BenchCommon.h)
target_link_libraries(rpt_bench_register PRIVATE register Qt6::Core Qt6::Sql)
target_compile_definitions(rpt_bench_register PRIVATE RPT_BENCH_SOURCE_DIR="${CMAKE_CURRENT_LIST_DIR}")
