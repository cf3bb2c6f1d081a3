#!/usr/bin/env bash
# Installs with apt whatever the build and the tests need and is missing.
# Quick and quiet when everything is there. Run as root on Debian 12.
set -euo pipefail

packages=(
    cmake make g++ python3 libgtest-dev libgmock-dev
    g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
    clang-16 lld-16 llvm-16
    wine wine64 wine32:i386 msitools wixl nsis
    osslsigncode openssl
    clang libclang-rt-14-dev
)

# 32-bit Wine runs through qemu-i386, and it must be qemu 8.0 or later: 7.2,
# Debian 12's own, keeps one descriptor table for all threads of a 32-bit
# process, so once a second thread runs, Wine's signal handlers land on another
# thread's thread block (hangs, double frees, stray signal 11). Debian's
# bookworm-backports carries a fixed qemu-user; it alone is taken from there.
QEMU_MIN=8.0
BACKPORTS=/etc/apt/sources.list.d/rovendal-bookworm-backports.sources
BACKPORTS_PIN=/etc/apt/preferences.d/rovendal-qemu-user

qemu_version() {  # the installed qemu-user's upstream version, or nothing
    dpkg-query -W -f='${Status} ${Version}' qemu-user 2>/dev/null |
        sed -n 's/^install ok installed \([0-9]*:\)\{0,1\}\([0-9.]*\).*/\2/p'
}
qemu_ok() {
    local v
    v=$(qemu_version)
    [ -n "$v" ] && dpkg --compare-versions "$v" ge "$QEMU_MIN"
}

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
# Register qemu-i386 with binfmt_misc (root only). Only warn here; the tests
# that need it fail and say why.
register_binfmt() {
    "$(dirname "$0")/wine-env.sh" binfmt "$@" ||
        echo "bootstrap: warning: 32-bit Windows programs cannot run on this machine" >&2
}

if [ ${#missing[@]} -eq 0 ] && qemu_ok; then
    register_binfmt
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "bootstrap: missing packages (${missing[*]}${missing[*]:+ }qemu-user >= $QEMU_MIN); run as root to install them" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
updated=
if [ ${#missing[@]} -gt 0 ]; then
    echo "bootstrap: installing ${missing[*]}"
    if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
    fi
    apt-get update -qq
    updated=1
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
reregister=
if ! qemu_ok; then
    echo "bootstrap: installing qemu-user >= $QEMU_MIN from bookworm-backports"
    cat > "$BACKPORTS" <<'EOF'
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm-backports
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    # Nothing else is taken from backports, not even by a later upgrade.
    cat > "$BACKPORTS_PIN" <<'EOF'
Package: *
Pin: release n=bookworm-backports
Pin-Priority: -1

Package: qemu-user
Pin: release n=bookworm-backports
Pin-Priority: 990
EOF
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends qemu-user >/dev/null
    qemu_ok || { echo "bootstrap: qemu-user is $(qemu_version), not $QEMU_MIN or later" >&2; exit 1; }
    # A qemu-i386 registered before kept the old program open (flag F).
    reregister=--replace
fi
register_binfmt $reregister
