# The clerks' register window (rpt1106-register), driven offscreen on both engines.
if(TARGET register_gui)
  set(_regw_dir ${RPT_SQL_TEST_DIR}/../register)
  rpt_add_data_test(register_RegisterWindow SOURCES ${_regw_dir}/test_RegisterWindow.cpp
                    ${_regw_dir}/support/RegisterKit.cpp ${_regw_dir}/support/RegisterKit.h
                    ${_regw_dir}/support/PgCluster.cpp ${_regw_dir}/support/PgCluster.h
                    LIBS register_gui framework_data_gui reports Qt6::Network TIMEOUT 300)
  target_include_directories(register_RegisterWindow PRIVATE ${_regw_dir}/support)
  add_dependencies(register_RegisterWindow rpt1106-cli)
  # Its summary page (統計), with the figures of a register of known content.
  rpt_add_data_test(register_RegisterSummaryPage SOURCES ${_regw_dir}/test_RegisterSummaryPage.cpp
                    ${_regw_dir}/support/RegisterKit.cpp ${_regw_dir}/support/RegisterKit.h
                    ${_regw_dir}/support/SummaryFixture.h
                    LIBS register_gui framework_data_gui Qt6::Network TIMEOUT 300)
  target_include_directories(register_RegisterSummaryPage PRIVATE ${_regw_dir}/support)
  add_dependencies(register_RegisterSummaryPage rpt1106-cli)
endif()
