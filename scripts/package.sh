# Sourced by ./test after scripts/common.sh: the Debian package made from the build just done
# (CPack's DEB generator, nothing built again), checked with lintian, desktop-file-validate and
# appstreamcli; with RPT_PACKAGE_INSTALL=1 as root (CI) also installed with apt-get, its
# programs run from /usr/bin, and purged again. Each step says what failed; the functions
# return non-zero then (./test calls them where `set -e` does not reach).

package_step() {
    local what=$1
    shift
    "$@" && return 0
    echo "Package check failed: $what" >&2
    return 1
}

package_check() {
    local dir=${1:-build} deb out rc=0
    rm -f "$ROOT/$dir"/package/rpt1106_*.deb
    package_step "cpack" bash -c "cd '$ROOT/$dir' && cpack -G DEB >package.log 2>&1 || { cat package.log; false; }" || return 1
    deb=$(ls "$ROOT/$dir"/package/rpt1106_*.deb)
    echo "Package: $deb"
    package_step "desktop-file-validate" desktop-file-validate "$ROOT"/packaging/*.desktop || return 1
    package_step "appstreamcli validate" \
        appstreamcli validate --no-net "$ROOT"/packaging/*.metainfo.xml >/dev/null || return 1
    # /usr/lib/rpt1106 for the helper programs is Debian policy's place; the experimental tag
    # that prefers /usr/libexec is left out of the listing.
    out=$(lintian --fail-on error "$deb" 2>&1) || rc=$?
    printf '%s\n' "$out" | grep -v -e 'running with root privileges' -e 'executable-in-usr-lib' || true
    [ "$rc" -eq 0 ] || { echo "Package check failed: lintian reports errors" >&2; return 1; }
    if [ "${RPT_PACKAGE_INSTALL:-}" = 1 ] && [ "$(id -u)" -eq 0 ]; then
        package_install_test "$deb" || return 1
    fi
}

# The installed programs, as a user of the package runs them.
package_use() {
    local tmp=$1 fixture=$ROOT/tests/data/mcn_known_record.MCN program rc
    package_step "/var/lib/rpt1106 is root:rpt1106 2775" \
        test "$(stat -c '%U:%G %a' /var/lib/rpt1106)" = "root:rpt1106 2775" || return 1
    package_step "rpt1106-cli check" /usr/bin/rpt1106-cli check "$fixture" || return 1
    package_step "rpt1106-cli dump | build -" bash -c \
        "/usr/bin/rpt1106-cli dump '$fixture' | /usr/bin/rpt1106-cli build - '$tmp/rebuilt.MCN'" ||
        return 1
    package_step "rpt1106-cli pdf" /usr/bin/rpt1106-cli pdf "$fixture" "$tmp/out.pdf" || return 1
    # The register's commands reach /usr/lib/rpt1106/rpt1106-cli-register.
    package_step "rpt1106-cli register init" \
        /usr/bin/rpt1106-cli register init --db "$tmp/register.sqlite" >/dev/null || return 1
    package_step "rpt1106-cli import" \
        /usr/bin/rpt1106-cli import --db "$tmp/register.sqlite" "$fixture" >/dev/null || return 1
    package_step "rpt1106-cli find" bash -c \
        "/usr/bin/rpt1106-cli find --db '$tmp/register.sqlite' | tail -n1 | grep -qx '共 1 筆'" ||
        return 1
    package_step "manual pages" man -w rpt1106-cli rpt1106 rpt1106-register >/dev/null || return 1
    package_step "bash completion" bash -c \
        'source /usr/share/bash-completion/bash_completion
         source /usr/share/bash-completion/completions/rpt1106-cli
         COMP_WORDS=(rpt1106-cli fi); COMP_CWORD=1; COMP_LINE="rpt1106-cli fi"
         COMP_POINT=${#COMP_LINE}; _rpt1106_cli; [ "${COMPREPLY[*]}" = find ]' || return 1
    # The windows start offscreen and are still up when stopped; without a display they say
    # so and end with 2.
    for program in rpt1106 "rpt1106-register --db $tmp/register.sqlite"; do
        rc=0
        QT_QPA_PLATFORM=offscreen timeout 3 /usr/bin/$program 2>"$tmp/window.err" || rc=$?
        [ "$rc" -eq 124 ] || {
            echo "Package check failed: $program ended with $rc" >&2
            cat "$tmp/window.err" >&2
            return 1
        }
    done
    rc=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/rpt1106 2>/dev/null || rc=$?
    package_step "rpt1106 without a display ends with 2" test "$rc" -eq 2 || return 1
}

package_install_test() {
    local deb=$1 tmp dir=/var/lib/rpt1106 had_dir=0 planted=0 rc=0
    [ -d "$dir" ] && had_dir=1
    package_step "apt-get install" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq -o DPkg::Lock::Timeout=300 "$deb" >/dev/null || return 1
    tmp=$(mktemp -d)
    (
        export HOME=$tmp LANG=C.UTF-8
        unset XDG_RUNTIME_DIR
        cd "$tmp" && package_use "$tmp"
    ) || rc=1
    # Purge keeps a folder that holds a history; postrm removes the folder once it is empty.
    if [ ! -e "$dir/RPT1106.ini" ]; then
        echo "[x]" >"$dir/RPT1106.ini"
        planted=1
    fi
    package_step "apt-get purge" env DEBIAN_FRONTEND=noninteractive \
        apt-get purge -y -qq -o DPkg::Lock::Timeout=300 rpt1106 >/dev/null 2>&1 || rc=1
    package_step "programs gone after purge" test ! -e /usr/bin/rpt1106-cli || rc=1
    package_step "purge keeps $dir with a history" test -f "$dir/RPT1106.ini" || rc=1
    if [ "$planted" = 1 ]; then
        rm -f "$dir/RPT1106.ini"
        if [ "$had_dir" = 0 ]; then
            dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./postrm >"$tmp/postrm"
            sh "$tmp/postrm" purge
            package_step "postrm purge removes the empty $dir" test ! -e "$dir" || rc=1
        fi
    fi
    rm -rf "$tmp"
    [ "$rc" -eq 0 ] && echo "Package installed, used and purged."
    return "$rc"
}
