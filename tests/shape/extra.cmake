# The shape of the tree against the layer table (cmake/Layers.cmake): no #include points where
# its unit may not look, a header shows only what its unit shows, and no two units include
# each other (scripts/check_layers.py holds the few rings left, with their reasons).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME layers COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/scripts/check_layers.py
                             ${CMAKE_SOURCE_DIR})
set_tests_properties(layers PROPERTIES TIMEOUT 60)
# The check itself, on a small tree of its own: each rule gives its finding.
add_test(NAME layers_check COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/test_check_layers.py)
set_tests_properties(layers_check PROPERTIES TIMEOUT 60)

# The include paths themselves: each probe is a one-line source, `#include` of a header,
# compiled with the view of a unit's own sources (rpt_layer_target). An include the unit may
# not see must fail for want of the file; the ones that must compile show that a failure comes
# from the include path, not from a broken probe.
#   unit | header | compiles or fails
set(_probes
  # The headless data side, up into the visual framework and into its own widget parts.
  "framework_data|framework/MessageBoxes.h|fails"
  "framework_data|framework/data/gui/DataMessageBoxes.h|fails"
  "framework|framework/data/QelCore.h|compiles"
  # Up a layer inside the platform and the application; sideways from the tool to the forms.
  "platform_os|platform/text/Cp950.h|fails"
  "app_core|reports/PrintController.h|fails"
  "reports|app/gui/AboutBox.h|fails"
  "app_cli|reports/PrintController.h|fails"
  "app|reports/PrintController.h|compiles"
  # A PRIVATE use stays with its unit: the report pack's widgets are not the forms' to include.
  "reports|platform/vcl/KeyText.h|fails"
  # A unit inside another's folder is not part of it.
  "register|register/gui/HitList.h|fails"
  "register_gui|framework/data/gui/DataMessageBoxes.h|compiles"
  # The front program sees the one header of the register's commands it takes, no other.
  "rpt1106-cli|register/cli/RegisterCommandTable.h|compiles"
  "rpt1106-cli|register/cli/RegisterCommands.h|fails"
)
set(_probe_dir ${CMAKE_BINARY_DIR}/layer_probes)
set(_probe_rows "")
set(_i 0)
foreach(_row IN LISTS _probes)
  string(REPLACE "|" ";" _f "${_row}")
  list(GET _f 0 _unit)
  list(GET _f 1 _header)
  list(GET _f 2 _expect)
  math(EXPR _i "${_i} + 1")
  file(WRITE ${_probe_dir}/probe_${_i}.cpp.in "#include \"${_header}\"\n")
  configure_file(${_probe_dir}/probe_${_i}.cpp.in ${_probe_dir}/probe_${_i}.cpp COPYONLY)
  add_library(layer_probe_${_i} OBJECT EXCLUDE_FROM_ALL ${_probe_dir}/probe_${_i}.cpp)
  set_target_properties(layer_probe_${_i} PROPERTIES AUTOMOC OFF)
  rpt_layer_target(layer_probe_${_i} ${_unit})
  string(APPEND _probe_rows "layer_probe_${_i}|${_unit}|${_header}|${_expect}\n")
endforeach()
file(WRITE ${_probe_dir}/probes.txt.in "${_probe_rows}")
configure_file(${_probe_dir}/probes.txt.in ${_probe_dir}/probes.txt COPYONLY)
add_test(NAME layers_compile
         COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DPROBES=${_probe_dir}/probes.txt
                 -P ${CMAKE_CURRENT_LIST_DIR}/probe_layers.cmake)
set_tests_properties(layers_compile PROPERTIES TIMEOUT 300)
