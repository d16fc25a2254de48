# The cost of gap-free register numbers: four importers at once on PostgreSQL, the register's
# counter against the same register numbered by a sequence.
add_executable(rpt_bench_register_counter
  ${CMAKE_CURRENT_LIST_DIR}/register_counter_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BenchCommon.cpp ${CMAKE_CURRENT_LIST_DIR}/BenchCommon.h)
target_link_libraries(rpt_bench_register_counter PRIVATE register Qt6::Core Qt6::Sql)
target_compile_definitions(rpt_bench_register_counter PRIVATE
  RPT_BENCH_SOURCE_DIR="${CMAKE_CURRENT_LIST_DIR}" RPT_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
add_dependencies(rpt_bench_register_counter rpt1106-cli)
