#!/bin/bash
# The Wine session the Windows tests run in.
#
#   scripts/wine-env.sh binfmt [--replace] register qemu-i386 for 32-bit Linux programs (root)
#   scripts/wine-env.sh template          make sure the template prefix exists and is complete
#   scripts/wine-env.sh run CMD [ARG...]  fresh copy of the template, a persistent wineserver
#                                         for it, CMD run inside that environment, server stopped
#   scripts/wine-env.sh shell             print the environment to eval for manual work
#
# Sourced (`. scripts/wine-env.sh`), it only defines wine_session_start and
# wine_session_stop, which do what `run` does around a command, in the
# calling shell: scripts/test.sh opens one session for all its Wine tiers.
#
# Everything lives under build/wine/: the template prefix (made once, about two
# minutes; reused while its completion mark is there), the working prefix copied
# from it for each run, and the scratch HOME the prefixes link Documents and
# Desktop into.  Inside `run`, CMD sees WINEPREFIX, WINE64 (the 64-bit loader),
# WINE32 (the 32-bit loader), WINESERVER, HOME and WINEDEBUG.
#
# 32-bit Wine needs qemu-i386 registered with binfmt_misc: this kernel runs no
# 32-bit Linux programs by itself.  When that cannot be done, `binfmt` and
# `template` say so and fail.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
WINE_DIR=${ROVENDAL_WINE_DIR:-$ROOT/build/wine}
TEMPLATE=$WINE_DIR/template
RUN_PREFIX=$WINE_DIR/run
SCRATCH_HOME=$WINE_DIR/home
MARK=$TEMPLATE/.rovendal-template-complete

WINE64=${WINE64:-/usr/lib/wine/wine64}
WINE32=${WINE32:-/usr/lib/wine/wine}
WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver}
QEMU_I386=${QEMU_I386:-/usr/bin/qemu-i386}
BINFMT=/proc/sys/fs/binfmt_misc

say() { printf 'wine-env: %s\n' "$*" >&2; }
die() { say "$*"; exit 1; }

wine_exports() {
    export WINEPREFIX=$1 HOME=$SCRATCH_HOME WINEDEBUG=${WINEDEBUG:--all}
    export WINE64 WINE32 WINESERVER ROVENDAL_WINE_SESSION=$1
    # No Mono or Gecko download prompts, no desktop menu entries.
    export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml=;winemenubuilder.exe="}
    unset DISPLAY WAYLAND_DISPLAY
}

check_tools() {
    local t
    for t in "$WINE64" "$WINE32" "$WINESERVER"; do
        [ -x "$t" ] || die "$t is missing: run scripts/bootstrap.sh (packages wine, wine64, wine32:i386)"
    done
}

# ---------------------------------------------------------------------------
binfmt_ok() {
    [ -r "$BINFMT/qemu-i386" ] && head -n1 "$BINFMT/qemu-i386" | grep -q '^enabled'
}

# --replace: drop an earlier registration first. Registered with flag F, the
# kernel keeps the interpreter it opened then, even after qemu-user is upgraded.
cmd_binfmt() {
    if [ "${1:-}" = --replace ] && [ -e "$BINFMT/qemu-i386" ]; then
        echo -1 > "$BINFMT/qemu-i386" 2>/dev/null ||
            die "cannot replace the qemu-i386 entry in $BINFMT (root needed)"
    fi
    if binfmt_ok; then
        return 0
    fi
    [ -x "$QEMU_I386" ] || die "cannot run 32-bit Wine: $QEMU_I386 is missing (package qemu-user)"
    [ "$(id -u)" = 0 ] || die "cannot run 32-bit Wine: registering qemu-i386 with binfmt_misc needs root"
    if [ ! -e "$BINFMT/register" ]; then
        mount -t binfmt_misc binfmt_misc "$BINFMT" 2>/dev/null ||
            die "cannot run 32-bit Wine: binfmt_misc cannot be mounted on $BINFMT (a container without that right?)"
    fi
    if [ -e "$BINFMT/qemu-i386" ]; then
        echo 1 > "$BINFMT/qemu-i386" 2>/dev/null || true
    else
        # ELF32, little-endian, version 1, executable or shared object, machine 3 (i386).
        # F: the kernel opens the interpreter now, so it also works in other mount namespaces.
        local magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
        local mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
        printf ':qemu-i386:M::%s:%s:%s:F\n' "$magic" "$mask" "$QEMU_I386" > "$BINFMT/register" 2>/dev/null ||
            die "cannot run 32-bit Wine: writing the qemu-i386 entry to $BINFMT/register failed"
    fi
    binfmt_ok || die "cannot run 32-bit Wine: qemu-i386 is not enabled in $BINFMT after registering it"
    say "qemu-i386 registered for 32-bit programs"
}

# ---------------------------------------------------------------------------
template_ok() {
    [ -f "$MARK" ] && [ -f "$TEMPLATE/system.reg" ] && [ -f "$TEMPLATE/user.reg" ] &&
        [ -d "$TEMPLATE/drive_c/windows/syswow64" ] &&
        [ "$(cat "$MARK")" = "$("$WINE64" --version 2>/dev/null)" ]
}

cmd_template() {
    check_tools
    cmd_binfmt
    if template_ok; then
        return 0
    fi
    local start=$SECONDS
    say "creating the template prefix in $TEMPLATE (about two minutes)"
    rm -rf "$TEMPLATE"
    mkdir -p "$SCRATCH_HOME" "$WINE_DIR"
    (
        wine_exports "$TEMPLATE"
        export WINEARCH=win64
        "$WINE64" wineboot --init >/dev/null 2>&1 || true
        "$WINESERVER" -w
        # Windows and message boxes without a display; web pages go nowhere.
        "$WINE64" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
        "$WINE64" reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d true /f >/dev/null
        "$WINE64" reg add 'HKCU\Software\Wine\DllOverrides' /v winemenubuilder.exe /d '' /f >/dev/null
        "$WINESERVER" -w
    )
    [ -f "$TEMPLATE/system.reg" ] && [ -d "$TEMPLATE/drive_c/windows/syswow64" ] ||
        die "wineboot did not make a complete prefix in $TEMPLATE"
    grep -q '"Graphics"="null"' "$TEMPLATE/user.reg" ||
        die "the template prefix lacks the null graphics driver setting"
    "$WINE64" --version > "$MARK"
    say "template prefix made in $((SECONDS - start)) s"
}

# ---------------------------------------------------------------------------
SERVER_UP=
wine_session_stop() {
    if [ -n "$SERVER_UP" ]; then
        WINEPREFIX=$RUN_PREFIX "$WINESERVER" -k 2>/dev/null || true
        WINEPREFIX=$RUN_PREFIX "$WINESERVER" -w 2>/dev/null || true
        SERVER_UP=
    fi
}

# A fresh working prefix copied from the template, its server kept up, and
# the Wine variables exported into the calling shell.
wine_session_start() {
    (set -euo pipefail; cmd_template) || return 1
    local start=$SECONDS
    if [ -d "$RUN_PREFIX" ]; then
        WINEPREFIX=$RUN_PREFIX "$WINESERVER" -k 2>/dev/null || true
        rm -rf "$RUN_PREFIX"
    fi
    cp -a "$TEMPLATE" "$RUN_PREFIX" || return 1
    wine_exports "$RUN_PREFIX"
    "$WINESERVER" -p 900 || return 1
    SERVER_UP=1
    # Start Wine's own services (services.exe, rpcss, plugplay ...) now, away
    # from any caller's output: started by a test program they would inherit
    # its output pipe and keep CTest waiting for it until the time-out.
    "$WINE64" cmd.exe /c exit </dev/null >/dev/null 2>&1 || return 1
    say "working prefix ready in $((SECONDS - start)) s"
}

cmd_run() {
    [ $# -gt 0 ] || die "usage: wine-env.sh run CMD [ARG...]"
    trap wine_session_stop EXIT
    trap 'exit 130' INT TERM
    wine_session_start || exit 1
    local rc=0
    "$@" || rc=$?
    wine_session_stop
    return $rc
}

cmd_shell() {
    wine_exports "$RUN_PREFIX"
    printf 'export WINEPREFIX=%q HOME=%q WINEDEBUG=%q WINEDLLOVERRIDES=%q WINE64=%q WINE32=%q WINESERVER=%q ROVENDAL_WINE_SESSION=%q\n' \
        "$WINEPREFIX" "$HOME" "$WINEDEBUG" "$WINEDLLOVERRIDES" "$WINE64" "$WINE32" "$WINESERVER" "$ROVENDAL_WINE_SESSION"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    case "${1:-}" in
        binfmt) shift; cmd_binfmt "$@" ;;
        template) check_tools; cmd_template ;;
        run) shift; cmd_run "$@" ;;
        shell) cmd_shell ;;
        *) die "usage: wine-env.sh binfmt|template|run CMD...|shell" ;;
    esac
fi
