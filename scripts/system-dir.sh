# make_system_dir [USER]: the machine-wide folder of the applicant history and its group.
# POSIX sh, so that the Debian package's postinst runs these very lines (dash); ./run and
# ./test source it from scripts/common.sh.
# The machine-wide folder of the applicant history and the server list: root:rpt1106, mode
# 2775. Members of the group share the history (new files take the folder's group); every
# other user may read the folder but create nothing in it, so nobody outside the group can
# plant a link, a FIFO or a lock there. As root it makes the group and the folder, mends a
# folder left world-writable by an older install, and adds the user who called sudo (or the
# one named by --add-user) to the group. Run by a normal user it does nothing.
make_system_dir() {
    local dir=${RPT1106_SYSTEM_DIR:-/var/lib/rpt1106} group=rpt1106 user=${1:-${SUDO_USER:-}}
    [ "$(id -u)" -eq 0 ] || return 0
    if ! getent group "$group" >/dev/null; then
        groupadd --system "$group"
        echo "Created the group $group: its members share the applicant history in $dir."
    fi
    # A folder named by RPT1106_SYSTEM_DIR that exists already is someone's own: left alone.
    if [ -e "$dir" ] && [ "$dir" != /var/lib/rpt1106 ]; then
        echo "$dir exists: left as it is (RPT1106_SYSTEM_DIR)."
    else
        if [ -L "$dir" ] || { [ -e "$dir" ] && [ ! -d "$dir" ]; }; then
            echo "$dir is not a folder; remove it and run again." >&2
            return 1
        fi
        mkdir -p "$dir"
        chown root:"$group" "$dir"
        chmod 2775 "$dir"
        # Names planted while the folder was open to everyone: a link or a special file in
        # the place of a shared file goes; the history itself becomes the group's.
        local name
        for name in RPT1106.ini RPT1106.ini.lock QVTACFG.ini; do
            if [ -L "$dir/$name" ] || { [ -e "$dir/$name" ] && [ ! -f "$dir/$name" ]; }; then
                rm -f -- "$dir/$name"
                echo "Removed $dir/$name: it was not a regular file."
            fi
        done
        if [ -f "$dir/RPT1106.ini" ] && [ ! -L "$dir/RPT1106.ini" ]; then
            chgrp -h "$group" "$dir/RPT1106.ini" && chmod 0660 "$dir/RPT1106.ini"
        fi
    fi
    if [ -n "$user" ] && [ "$user" != root ]; then
        if ! id "$user" >/dev/null 2>&1; then
            echo "No user named $user: nobody was added to the group $group." >&2
        elif id -nG "$user" | tr ' ' '\n' | grep -qx "$group"; then
            :
        else
            usermod -a -G "$group" "$user"
            echo "Added $user to the group $group; the membership counts from $user's next login."
        fi
    fi
}
