# The register on three hosts under Patroni: the fixture starts etcd and three nodes with
# scripts/ha_cluster.sh in a folder of this build tree's own under /tmp (the postgres user must
# reach it), the failover test hits the leader once per fault. About 1.5 minutes.
string(MD5 _ha_id ${CMAKE_BINARY_DIR})
string(SUBSTRING ${_ha_id} 0 10 _ha_id)
set(RPT_HA_CLUSTER_DIR /tmp/rpt_ha_${_ha_id})
set(_ha_script ${CMAKE_SOURCE_DIR}/scripts/ha_cluster.sh)
add_test(NAME register_ha_cluster_start COMMAND ${_ha_script} start ${RPT_HA_CLUSTER_DIR})
add_test(NAME register_ha_cluster_stop COMMAND ${_ha_script} stop ${RPT_HA_CLUSTER_DIR} --remove)
set_tests_properties(register_ha_cluster_start PROPERTIES FIXTURES_SETUP rpt_ha TIMEOUT 120)
set_tests_properties(register_ha_cluster_stop PROPERTIES FIXTURES_CLEANUP rpt_ha TIMEOUT 120)

set(_regha_dir ${RPT_SQL_TEST_DIR}/../register)
rpt_add_test(register_RegisterFailover
             SOURCES ${_regha_dir}/test_RegisterFailover.cpp ${_regha_dir}/support/RegisterKit.cpp
                     ${_regha_dir}/support/RegisterKit.h ${RPT_SQL_TEST_DIR}/support/SqlTestDb.h
             LIBS register Qt6::Sql TIMEOUT 900 ENV "RPT_HA_CLUSTER=${RPT_HA_CLUSTER_DIR}")
target_include_directories(register_RegisterFailover PRIVATE ${_regha_dir}/support
                           ${RPT_SQL_TEST_DIR}/support)
target_compile_definitions(register_RegisterFailover PRIVATE RPT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
set_tests_properties(register_RegisterFailover PROPERTIES FIXTURES_REQUIRED rpt_ha)
add_dependencies(register_RegisterFailover rpt1106-cli)

# Backup and restore on both engines, and onto a new cluster of its own.
file(GLOB _regha_support CONFIGURE_DEPENDS ${_regha_dir}/support/*.cpp ${_regha_dir}/support/*.h)
rpt_add_data_test(register_RegisterBackup SOURCES ${_regha_dir}/test_RegisterBackup.cpp
                  ${_regha_support} LIBS register Qt6::Network TIMEOUT 300)
target_include_directories(register_RegisterBackup PRIVATE ${_regha_dir}/support)
add_dependencies(register_RegisterBackup rpt1106-cli)

rpt_add_test(register_LeaderProbe SOURCES ${_regha_dir}/test_LeaderProbe.cpp LIBS register)

# The register window's save on a zombie leader (its Patroni killed): cut within seconds, saved
# again on the new leader. The two failover tests take turns on the one cluster.
if(TARGET register_gui)
  rpt_add_test(register_WindowFailover
               SOURCES ${_regha_dir}/test_WindowFailover.cpp ${_regha_dir}/support/RegisterKit.cpp
                       ${_regha_dir}/support/RegisterKit.h ${RPT_SQL_TEST_DIR}/support/WindowInput.h
               LIBS register_gui framework_data_gui TIMEOUT 300 ENV "RPT_HA_CLUSTER=${RPT_HA_CLUSTER_DIR}")
  target_include_directories(register_WindowFailover PRIVATE ${_regha_dir}/support
                             ${RPT_SQL_TEST_DIR}/support)
  target_compile_definitions(register_WindowFailover PRIVATE RPT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set_tests_properties(register_WindowFailover PROPERTIES FIXTURES_REQUIRED rpt_ha
                       RESOURCE_LOCK rpt_ha_cluster)
  set_tests_properties(register_RegisterFailover PROPERTIES RESOURCE_LOCK rpt_ha_cluster)
  add_dependencies(register_WindowFailover rpt1106-cli)
endif()
