# Robustness tests: kills at random moments, full and read-only filesystems, hostile files.
add_executable(robust_writer ${CMAKE_CURRENT_LIST_DIR}/robust_writer.cpp
               ${CMAKE_CURRENT_LIST_DIR}/RobustRecord.cpp ${CMAKE_CURRENT_LIST_DIR}/RobustRecord.h)
target_link_libraries(robust_writer PRIVATE app_core platform_text)
set_target_properties(robust_writer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

foreach(_t CrashSafety FullDisk Hostile)
  rpt_add_test(robust_${_t} SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Robust${_t}.cpp
               ${CMAKE_CURRENT_LIST_DIR}/RobustRecord.cpp ${CMAKE_CURRENT_LIST_DIR}/RobustRecord.h
               LIBS app_core platform_text TIMEOUT 1800)
  add_dependencies(robust_${_t} robust_writer)
endforeach()
# The fill levels run the command-line tool over a small tmpfs.
add_dependencies(robust_FullDisk rpt1106-cli)
