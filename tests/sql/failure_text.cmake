# The one wording of failures, on both engines.
rpt_add_data_test(sql_test_FailureText SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_FailureText.cpp
  LIBS framework_data)
