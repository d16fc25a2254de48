#!/usr/bin/env bash
# The bash completion of rpt1106-cli over the tool just built: commands, a command's options,
# an option's values and a command's first words, all read from the tool's own --help.
set -u
source /usr/share/bash-completion/bash_completion
source "$1/packaging/rpt1106-cli.bash-completion"
PATH=$2:$PATH
status=0
expect() {
    local want=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _rpt1106_cli
    local got="${COMPREPLY[*]}"
    # "init upgrade" for the register's words: the first ones, whatever follows them.
    [ "$want" = "init upgrade" ] && got=$(echo "$got" | cut -d' ' -f1-2)
    if [ "$got" != "$want" ]; then
        echo "FAIL: [$*] gave [${COMPREPLY[*]}], wanted [$want]"
        status=1
    else
        echo "PASS: [$*] -> [$want]"
    fi
}
expect "find" rpt1106-cli fi
expect "--db --original --help --version" rpt1106-cli export --
expect "收件 審查中 核准 退件" rpt1106-cli find --status ""
expect "init upgrade" rpt1106-cli register ""
expect "adduser" rpt1106-cli register a
expect "--help" rpt1106-cli check --h
expect "檢視 承辦 主管" rpt1106-cli register adduser chen ""
# Every command of the tool is offered.
commands=$(rpt1106-cli --help | sed -n 's/^  rpt1106-cli \([a-z][a-z-]*\) .*/\1/p' | grep -vx COMMAND | tr '\n' ' ')
expect "${commands% } --help --version" rpt1106-cli ""
exit $status
