# The register's tests (sources in tests/register/): import, export, find, clerks and a killed
# import on both engines; the several-hosts test starts a primary and a standby of its own.
set(_reg_dir ${RPT_SQL_TEST_DIR}/../register)
file(GLOB _reg_support CONFIGURE_DEPENDS ${_reg_dir}/support/*.cpp ${_reg_dir}/support/*.h)
# One name a line: each test_<name>.cpp of tests/register is one test program.
set(_reg_tests
  Register
  RegisterKill
  RegisterRules
  RegisterAttacks
  RegisterSummary
  RegisterStore
  RegisterAdmin
)
foreach(_t ${_reg_tests})
  rpt_add_data_test(register_${_t} SOURCES ${_reg_dir}/test_${_t}.cpp ${_reg_support}
                    LIBS register Qt6::Network TIMEOUT 600)
  target_include_directories(register_${_t} PRIVATE ${_reg_dir}/support)
  add_dependencies(register_${_t} rpt1106-cli)
endforeach()
rpt_add_test(register_RegisterLocation SOURCES ${_reg_dir}/test_RegisterLocation.cpp LIBS register)
# find on a register file through SQLite's own API and through Qt Sql, compared byte for byte
# (SQLite alone: the first way is for register files only).
rpt_add_test(register_FindPaths SOURCES ${_reg_dir}/test_FindPaths.cpp ${_reg_support}
             ${RPT_SQL_TEST_DIR}/support/SqlTestDb.h LIBS register Qt6::Sql Qt6::Network)
target_include_directories(register_FindPaths PRIVATE ${_reg_dir}/support ${RPT_SQL_TEST_DIR}/support)
add_dependencies(register_FindPaths rpt1106-cli)
rpt_add_data_test(register_RegisterStandby SOURCES ${_reg_dir}/test_RegisterStandby.cpp ${_reg_support}
                  LIBS register Qt6::Network TIMEOUT 300)
target_include_directories(register_RegisterStandby PRIVATE ${_reg_dir}/support)
add_dependencies(register_RegisterStandby rpt1106-cli)
# The register on servers of its own: the server's log after an import with duplicates, and a
# restore onto a new server repaired by the administrator's upgrade.
rpt_add_data_test(register_RegisterServer SOURCES ${_reg_dir}/test_RegisterServer.cpp ${_reg_support}
                  LIBS register Qt6::Network TIMEOUT 300)
target_include_directories(register_RegisterServer PRIVATE ${_reg_dir}/support)
add_dependencies(register_RegisterServer rpt1106-cli)
