#!/bin/sh
# Makes throwaway certificates for the SMTP test server in the folder given (created if needed):
#   ca.pem                      test CA; trust it with SSL_CERT_FILE=<folder>/ca.pem
#   server.pem, server.key      issued by the CA for 127.0.0.1, ::1 and localhost
#   wronghost.pem, wronghost.key  issued by the CA for wrong.invalid only
#   selfsigned.pem, selfsigned.key  for 127.0.0.1 and localhost, but signed by nobody we trust
# Every certificate is signed with RSA: Wine's certificate chain check rejects an ECDSA
# signature whose r or s has fewer than 32 significant bytes (one signature in about 128), so
# ECDSA-signed certificates made the suites under Wine fail now and then with a secure channel
# error. The issued servers keep EC keys, which are quicker to make.
set -eu

dir=${1:?usage: make_ca.sh FOLDER}
mkdir -p "$dir"
cd "$dir"

new_key() {
    openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out "$1" 2>/dev/null
}
new_signing_key() {
    openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$1" 2>/dev/null
}

# issue NAME SUBJECT_ALT_NAMES: a server certificate signed by the test CA.
issue() {
    new_key "$1.key"
    openssl req -new -key "$1.key" -subj "/CN=$1" -out "$1.csr"
    printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$2" \
        > "$1.ext"
    openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
        -extfile "$1.ext" -out "$1.pem" 2>/dev/null
    rm -f "$1.csr" "$1.ext"
}

new_signing_key ca.key
openssl req -x509 -new -key ca.key -subj "/CN=Quarvis Test CA" -days 2 \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -out ca.pem

issue server "IP:127.0.0.1,IP:::1,DNS:localhost"
issue wronghost "DNS:wrong.invalid"

new_signing_key selfsigned.key
openssl req -x509 -new -key selfsigned.key -subj "/CN=localhost" -days 2 \
    -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" -out selfsigned.pem
