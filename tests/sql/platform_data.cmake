# The data sets, the client data set, the providers and the application server on both engines.
foreach(_t SqlEngine ClientDataSet SqlAppServer KeyRanges)
  rpt_add_data_test(sql_test_${_t} SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_${_t}.cpp LIBS platform_data)
endforeach()
