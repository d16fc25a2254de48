# The data tests: the fixture and rpt_add_data_test, then every topic's registrations.
set(RPT_SQL_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/DataTests.cmake)
file(GLOB _topics CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cmake)
list(REMOVE_ITEM _topics ${CMAKE_CURRENT_LIST_DIR}/extra.cmake ${CMAKE_CURRENT_LIST_DIR}/DataTests.cmake)
foreach(_t IN LISTS _topics)
  include(${_t})
endforeach()
