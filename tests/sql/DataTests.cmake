# Data tests: every one runs on SQLite and on the throwaway PostgreSQL cluster that the fixture
# rpt_pg starts before the first of them and stops after the last (tests/sql/pg_cluster.sh).
# Register one with rpt_add_data_test(name SOURCES … LIBS … [TIMEOUT s] [ENV …]); its source
# includes "SqlTestDb.h" for the engine rows and a fresh database per test. Each topic keeps its
# registrations in a file tests/sql/<topic>.cmake of its own, included below.
set(RPT_PG_CLUSTER_FILE ${CMAKE_BINARY_DIR}/tests/pg_cluster/state)

add_test(NAME sql_pg_cluster_start
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/pg_cluster.sh start ${RPT_PG_CLUSTER_FILE})
add_test(NAME sql_pg_cluster_stop
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/pg_cluster.sh stop ${RPT_PG_CLUSTER_FILE})
set_tests_properties(sql_pg_cluster_start PROPERTIES FIXTURES_SETUP rpt_pg TIMEOUT 60)
set_tests_properties(sql_pg_cluster_stop PROPERTIES FIXTURES_CLEANUP rpt_pg TIMEOUT 60)

function(rpt_add_data_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  rpt_add_test(${name} SOURCES ${T_SOURCES} ${RPT_SQL_TEST_DIR}/support/SqlTestDb.h
               LIBS Qt6::Sql ${T_LIBS} TIMEOUT ${T_TIMEOUT}
               ENV "RPT_PG_CLUSTER=${RPT_PG_CLUSTER_FILE};${T_ENV}")
  target_include_directories(${name} PRIVATE ${RPT_SQL_TEST_DIR}/support)
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED rpt_pg)
endfunction()
