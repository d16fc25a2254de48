// rpt1106-cli-register: the register's commands of rpt1106-cli (register, import, export, find)
// in a program of their own, so that the database drivers and libraries are loaded only for
// them. rpt1106-cli runs them in its own process through the module of the same commands
// (rpt1106-register-commands.so) and hands them to this program only when the module is not
// there.
#include "register/rpt1106-cli-register/RegisterCommandsMain.h"

int main(int argc, char** argv) {
    return rpt1106RegisterCommands(argc, argv);
}
