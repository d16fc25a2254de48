# Fuzzing. With RPT_FUZZ=ON (a clang build, configured by run_fuzz.sh) the libFuzzer harnesses
# are built into fuzz/. In every other build one CTest test runs run_fuzz.sh, which keeps its
# own clang build beside this one (<build>-fuzz) and runs each harness for a bounded time.
if(RPT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "RPT_FUZZ needs clang (CXX=clang++); tests/fuzz/run_fuzz.sh configures it")
  endif()
  # Each harness with the libraries of the reader it drives (harness:library,library).
  set(_libs fuzz_IniFile:platform_text fuzz_ReadApplicationFile:app_core fuzz_Cp950:platform_text
            fuzz_RecordJson:app_cli fuzz_ConnectionSettings:framework_data
            fuzz_ServerList:framework_data,platform_text fuzz_Conditions:framework_data)
  foreach(_entry IN LISTS _libs)
    string(REPLACE ":" ";" _pair ${_entry})
    list(GET _pair 0 _h)
    list(GET _pair 1 _lib)
    string(REPLACE "," ";" _lib ${_lib})
    add_executable(${_h} ${CMAKE_CURRENT_LIST_DIR}/${_h}.cpp)
    target_link_libraries(${_h} PRIVATE ${_lib})
    target_link_options(${_h} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${_h} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  endforeach()
else()
  # The time is shared among the harnesses; under ./test --long (RPT_LONG=1) the same test runs
  # each harness to ten million executions, a few at once.
  add_test(NAME fuzz_quick
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_fuzz.sh ${CMAKE_SOURCE_DIR}
                   ${CMAKE_BINARY_DIR}-fuzz)
  # Labelled slow: `ctest -LE slow` is a loop of seconds while working.
  set_tests_properties(fuzz_quick PROPERTIES TIMEOUT 7200 SKIP_RETURN_CODE 77 RUN_SERIAL FALSE
                                              LABELS slow)
endif()
