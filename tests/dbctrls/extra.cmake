# The data-aware controls, on data sources of their own (support/MemorySource.h).
if(TARGET framework_data_controls)
  rpt_add_layer_tests(dbctrls framework_data_controls)
endif()
