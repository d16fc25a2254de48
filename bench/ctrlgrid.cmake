# The control grid's scroll step over 10,000 records (goal: within a 60 Hz frame, 16 ms).
if(TARGET framework_data_controls)
  add_executable(rpt_bench_ctrlgrid ${CMAKE_CURRENT_LIST_DIR}/ctrlgrid_main.cpp)
  target_link_libraries(rpt_bench_ctrlgrid PRIVATE framework_data_controls Qt6::Widgets)
endif()
