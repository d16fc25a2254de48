# The framework's data side on both engines: the condition builder, the client query and the
# data core.
foreach(_t TSQLScript HrQuery HrCore)
  rpt_add_data_test(sql_test_${_t} SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_${_t}.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/support/FwDataSchema.h LIBS framework_data)
endforeach()
