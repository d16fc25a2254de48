# Tests of the framework's data side: connections, broker, launcher contact and server list;
# users and the logon, the condition builder, the client query and the data core. Qt Network
# only for the tests' own stand-ins (a free port, the fake launcher).
file(GLOB _fwdata_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_*.cpp)
file(GLOB _fwdata_support CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/support/*.cpp
     ${CMAKE_CURRENT_LIST_DIR}/support/*.h)
foreach(_t IN LISTS _fwdata_tests)
  get_filename_component(_n ${_t} NAME_WE)
  rpt_add_test(fwdata_${_n} SOURCES ${_t} ${_fwdata_support} LIBS framework_data_gui framework framework_data platform_text Qt6::Network Qt6::Sql
               TIMEOUT 240)
  target_include_directories(fwdata_${_n} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
endforeach()
