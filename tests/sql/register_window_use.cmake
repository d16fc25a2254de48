# The clerks' window from the keyboard, on a small screen, with the list of hits, on both engines.
if(TARGET register_gui)
  set(_regu_dir ${RPT_SQL_TEST_DIR}/../register)
  rpt_add_data_test(register_RegisterWindowUse SOURCES ${_regu_dir}/test_RegisterWindowUse.cpp
                    ${_regu_dir}/support/RegisterKit.cpp ${_regu_dir}/support/RegisterKit.h
                    LIBS register_gui framework_data_gui reports Qt6::Network TIMEOUT 300)
  target_include_directories(register_RegisterWindowUse PRIVATE ${_regu_dir}/support)
  add_dependencies(register_RegisterWindowUse rpt1106-cli)
endif()
