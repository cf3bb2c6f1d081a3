#!/usr/bin/env bash
# Installs with apt whatever the build and the tests need and is missing.
# Quick and quiet when everything is there. Run as root on Debian 12.
set -euo pipefail

packages=(
    cmake make g++ python3 libgtest-dev libgmock-dev
    g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
    wine wine64 wine32:i386 msitools wixl qemu-user
    osslsigncode openssl
    clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
# 32-bit Wine runs through qemu-i386: register it with binfmt_misc (root only).
# Only warn here; the tests that need it fail and say why.
register_binfmt() {
    "$(dirname "$0")/wine-env.sh" binfmt ||
        echo "bootstrap: warning: 32-bit Windows programs cannot run on this machine" >&2
}

if [ ${#missing[@]} -eq 0 ]; then
    register_binfmt
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "bootstrap: missing packages (${missing[*]}); run as root to install them" >&2
    exit 1
fi
echo "bootstrap: installing ${missing[*]}"
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
register_binfmt
