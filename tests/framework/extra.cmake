# A program of base windows that the process-level base form tests start and message.
add_executable(baseform_host ${CMAKE_CURRENT_LIST_DIR}/helpers/BaseFormHost.cpp)
target_link_libraries(baseform_host PRIVATE framework)
set_target_properties(baseform_host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_compile_definitions(framework_test_BaseFormProcess PRIVATE
                           BASEFORM_HOST="$<TARGET_FILE:baseform_host>")
add_dependencies(framework_test_BaseFormProcess baseform_host)
