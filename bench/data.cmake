# The data side's benchmark: the client data set and providers against bare QtSql on both
# engines (bench/run_data starts a throwaway PostgreSQL cluster for it).
add_executable(rpt_bench_data ${CMAKE_CURRENT_LIST_DIR}/DataBench.cpp)
target_link_libraries(rpt_bench_data PRIVATE platform_data Qt6::Core Qt6::Sql)
set_target_properties(rpt_bench_data PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
