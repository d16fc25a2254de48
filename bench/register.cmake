# The register's benchmark: import into SQLite and PostgreSQL, and the clerks' search over a
# million applications, each against its bare contender in the same run.
add_executable(rpt_bench_register
  ${CMAKE_CURRENT_LIST_DIR}/register_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BenchCommon.cpp ${CMAKE_CURRENT_LIST_DIR}/BenchCommon.h)
target_link_libraries(rpt_bench_register PRIVATE register platform_text Qt6::Core Qt6::Sql)
target_compile_definitions(rpt_bench_register PRIVATE RPT_BENCH_SOURCE_DIR="${CMAKE_CURRENT_LIST_DIR}")

# The bare anchor of the import: the same rows through the SQLite C API alone.
enable_language(C)
add_executable(rpt_bench_bare_insert ${CMAKE_CURRENT_LIST_DIR}/bare_insert.c)
target_link_libraries(rpt_bench_bare_insert PRIVATE PkgConfig::SQLITE3)
add_dependencies(rpt_bench_register rpt_bench_bare_insert rpt1106-cli rpt1106-cli-register)

# The floor of a search through Qt Sql, for bench/find_process.
add_executable(rpt_bench_qtsql_query ${CMAKE_CURRENT_LIST_DIR}/qtsql_query.cpp)
target_link_libraries(rpt_bench_qtsql_query PRIVATE Qt6::Core Qt6::Sql)
