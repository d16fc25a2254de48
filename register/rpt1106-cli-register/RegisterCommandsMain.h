// The register's commands as a whole program: the arguments as main gets them (the command
// first after the program's name), the exit code returned. Shared by rpt1106-cli-register and
// the module rpt1106-cli loads for them.
#pragma once

extern "C" __attribute__((visibility("default"))) int rpt1106RegisterCommands(int argc,
                                                                             char** argv);
