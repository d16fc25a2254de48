# A framework window bound to data (the data-aware controls, the navigator's data actions and
# the base form's data handlers), driven by keyboard and mouse on both engines.
if(TARGET framework_data_controls)
  rpt_add_data_test(sql_test_DBWindow SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_DBWindow.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/support/GoodsWindow.h
                    ${CMAKE_CURRENT_LIST_DIR}/support/SqlTableCore.h
                    ${CMAKE_CURRENT_LIST_DIR}/support/SqlTableCore.cpp LIBS framework_data_controls)
  target_compile_definitions(sql_test_DBWindow PRIVATE
                             RPT_PG_CLUSTER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/pg_cluster.sh")
  set_tests_properties(sql_test_DBWindow PROPERTIES TIMEOUT 240)
endif()

# The same window bound to data cores over the application server's providers.
if(TARGET framework_data_controls AND TARGET framework_data_gui)
  rpt_add_data_test(sql_test_DBCoreWindow SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_DBCoreWindow.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/support/GoodsCoreWindow.h
                    LIBS framework_data_controls framework_data_gui TIMEOUT 240)
  target_compile_definitions(sql_test_DBCoreWindow PRIVATE
                             RPT_PG_CLUSTER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/pg_cluster.sh")
endif()
