#!/usr/bin/env bash
# Signs Windows files in place with the setup author's certificate.
#
#   scripts/sign.sh PFX PASSWORD_FILE FILE...
#
# PFX is a PKCS#12 file with the code-signing certificate and its key; the
# password is the first line of PASSWORD_FILE (never on a command line).  The
# signature carries a SHA-256 digest; its signing time is SOURCE_DATE_EPOCH when
# that is set, so a signed build stays reproducible for the same certificate.
set -euo pipefail
pfx=${1:?usage: sign.sh PFX PASSWORD_FILE FILE...}
password_file=${2:?usage: sign.sh PFX PASSWORD_FILE FILE...}
shift 2
command -v osslsigncode >/dev/null || { echo "sign.sh: osslsigncode is missing (scripts/bootstrap.sh installs it)" >&2; exit 1; }
time_args=()
[ -n "${SOURCE_DATE_EPOCH:-}" ] && time_args=(-time "$SOURCE_DATE_EPOCH")
for file in "$@"; do
    signed=$(mktemp "$file.signing.XXXXXX")
    rm -f "$signed"
    if ! osslsigncode sign -pkcs12 "$pfx" -readpass "$password_file" -h sha256 -n Rovendal \
            "${time_args[@]}" -in "$file" -out "$signed" >/dev/null; then
        rm -f "$signed"
        echo "sign.sh: cannot sign $file" >&2
        exit 1
    fi
    mv -f "$signed" "$file"
done
