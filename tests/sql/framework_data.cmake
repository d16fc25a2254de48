# The framework's connections on real engines: the broker walking PostgreSQL hosts, the kept
# transaction interface, and the secrets kept out of settings, logs and command lines.
rpt_add_data_test(sql_test_RemoteServer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_RemoteServer.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../fwdata/support/FakeLauncher.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../fwdata/support/FakeLauncher.h
  LIBS framework_data platform_text Qt6::Network TIMEOUT 180)
target_include_directories(sql_test_RemoteServer PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../fwdata/support)
target_compile_definitions(sql_test_RemoteServer PRIVATE
  RPT_PG_CLUSTER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/pg_cluster.sh")
