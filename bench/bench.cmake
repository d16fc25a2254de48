# The benchmark programs: the driver with its measured operations, the printout renderer, the
# minimal window anchor and the start-up probe preloaded into window programs.
pkg_check_modules(INIH IMPORTED_TARGET inih)
if(NOT INIH_FOUND)
  message(STATUS "inih not found: the benchmarks are not built (./bench installs libinih-dev)")
  return()
endif()

add_executable(rpt_bench
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BenchCommon.cpp ${CMAKE_CURRENT_LIST_DIR}/BenchCommon.h
  ${CMAKE_CURRENT_LIST_DIR}/Driver.cpp ${CMAKE_CURRENT_LIST_DIR}/Driver.h
  ${CMAKE_CURRENT_LIST_DIR}/Generate.cpp ${CMAKE_CURRENT_LIST_DIR}/Generate.h
  ${CMAKE_CURRENT_LIST_DIR}/IniAnchors.cpp ${CMAKE_CURRENT_LIST_DIR}/IniAnchors.h
  ${CMAKE_CURRENT_LIST_DIR}/Ops.cpp ${CMAKE_CURRENT_LIST_DIR}/Ops.h)
target_link_libraries(rpt_bench PRIVATE app_core PkgConfig::INIH PkgConfig::ICU Qt6::Core)
target_compile_definitions(rpt_bench PRIVATE RPT_BENCH_SOURCE_DIR="${CMAKE_CURRENT_LIST_DIR}")

add_executable(rpt_bench_print
  ${CMAKE_CURRENT_LIST_DIR}/print_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BenchCommon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IniAnchors.cpp)
target_link_libraries(rpt_bench_print PRIVATE reports app_core PkgConfig::INIH Qt6::Widgets)

add_executable(rpt_bench_minimal_window ${CMAKE_CURRENT_LIST_DIR}/minimal_window.cpp)
target_link_libraries(rpt_bench_minimal_window PRIVATE Qt6::Widgets)

add_library(rpt_bench_quit SHARED ${CMAKE_CURRENT_LIST_DIR}/quit_after_paint.cpp)
target_link_libraries(rpt_bench_quit PRIVATE Qt6::Widgets)
set_target_properties(rpt_bench_quit PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# `cmake --build … --target bench` builds everything the driver starts, the window program
# included, and runs the driver.
add_custom_target(bench_programs DEPENDS rpt_bench rpt_bench_print rpt_bench_minimal_window
                  rpt_bench_quit rpt1106)
add_custom_target(bench
  COMMAND rpt_bench run --out ${CMAKE_CURRENT_LIST_DIR}/RESULTS.md
  DEPENDS bench_programs USES_TERMINAL)

# Anchors of the command-line figures (bench/cli): the raw reader and a Qt-Core-only program.
add_executable(rpt_bench_raw_read ${CMAKE_CURRENT_LIST_DIR}/raw_read.cpp)
add_executable(rpt_bench_core_only ${CMAKE_CURRENT_LIST_DIR}/core_only.cpp)
target_link_libraries(rpt_bench_core_only PRIVATE Qt6::Core)
add_custom_target(bench_cli_programs DEPENDS rpt_bench rpt_bench_raw_read rpt_bench_core_only
                  rpt_bench_minimal_window rpt_bench_quit rpt1106 rpt1106-cli)
