# The command-line tests also start the program itself.
add_dependencies(cli_test_Cli rpt1106-cli)
# The table of command lines starts the tool, its helpers and the window programs.
add_dependencies(cli_test_CommandLines rpt1106-cli rpt1106 rpt1106-register)
# The bash completion over the tool just built.
add_test(NAME cli_completion COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/cli/completion.sh
         ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/bin)
