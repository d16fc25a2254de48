# The command-line tests also start the program itself.
add_dependencies(cli_test_Cli rpt1106-cli)
