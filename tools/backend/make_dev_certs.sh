#!/bin/sh
# Makes the development certificates of the local backend in the folder given (kept when already there):
#   ca.pem / ca.key           the development authority that the application trusts through its CA-file setting
#   server.pem / server.key   the backend's certificate for localhost, 127.0.0.1 and ::1, signed by it
#   other-ca.pem              an unrelated authority (tests: a certificate it did not sign must be refused)
#   wrong-name.pem / .key     signed by the development authority for another host name (tests)
set -eu
out="$1"
mkdir -p "$out"
cd "$out"
[ -f server.pem ] && [ -f wrong-name.pem ] && [ -f other-ca.pem ] && exit 0
umask 077
days=3650
make_ca() { # name subject
  openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days $days -keyout "$1.key" -out "$1.pem" \
    -subj "/CN=$2" -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    2>/dev/null
}
make_leaf() { # name common-name subject-alt-names
  openssl req -newkey rsa:2048 -nodes -sha256 -keyout "$1.key" -out "$1.csr" -subj "/CN=$2" 2>/dev/null
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$3" > "$1.ext"
  openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days $days -sha256 \
    -extfile "$1.ext" -out "$1.pem" 2>/dev/null
  rm -f "$1.csr" "$1.ext"
}
[ -f ca.pem ] || make_ca ca "qev development authority"
make_ca other-ca "unrelated authority"
rm -f other-ca.key
make_leaf server localhost "DNS:localhost,IP:127.0.0.1,IP:::1"
make_leaf wrong-name wrong.invalid "DNS:wrong.invalid"
chmod 644 ca.pem other-ca.pem server.pem wrong-name.pem
