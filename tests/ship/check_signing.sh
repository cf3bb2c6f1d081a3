#!/usr/bin/env bash
# The build's signing step with a throwaway certificate: what it signs verifies
# against that certificate, and what the default build ships carries no
# signature at all.
#
#   check_signing.sh SIGN_SCRIPT WORK_DIR FILE...
set -euo pipefail
sign=$1 work=$2
shift 2
rm -rf "$work"
mkdir -p "$work"
status=0
for f in "$@"; do
    if osslsigncode verify -in "$f" >/dev/null 2>&1; then
        echo "FAIL $(basename "$f") is signed by the default build"
        status=1
    fi
done

openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=Rovendal throwaway signer" \
    -addext "extendedKeyUsage=codeSigning" -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
head -c 24 /dev/urandom | base64 >"$work/password"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/signer.pfx" \
    -passout "file:$work/password"
copies=()
for f in "$@"; do
    cp "$f" "$work/"
    copies+=("$work/$(basename "$f")")
done
"$sign" "$work/signer.pfx" "$work/password" "${copies[@]}"
for f in "${copies[@]}"; do
    if osslsigncode verify -CAfile "$work/cert.pem" -in "$f" >"$work/verify.log" 2>&1; then
        echo "ok $(basename "$f"): signed and verified"
    else
        echo "FAIL $(basename "$f"): the signature does not verify"
        cat "$work/verify.log"
        status=1
    fi
done
# A wrong password stops the build's signing step instead of shipping unsigned files.
echo wrong >"$work/wrong"
if "$sign" "$work/signer.pfx" "$work/wrong" "${copies[0]}" 2>/dev/null; then
    echo "FAIL signing with a wrong password succeeded"
    status=1
fi
[ $status -eq 0 ] && rm -rf "$work"
exit $status
