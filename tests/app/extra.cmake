# The history writer started twice at once by the concurrent history test.
add_executable(checks_history_writer ${CMAKE_CURRENT_SOURCE_DIR}/app/checks_history_writer.cpp)
target_link_libraries(checks_history_writer PRIVATE app_core)
add_dependencies(app_test_HistoryConcurrent checks_history_writer)
