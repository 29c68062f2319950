#!/usr/bin/env bash
# A TLS web server on 127.0.0.1 for the Windows test program under Wine (which cannot host one
# itself): openssl s_server answering with the ready replies in <dir>/www (-HTTP: each file
# holds a whole HTTP reply) under a certificate of a test CA.
#   tls_fixture.sh start <dir>   writes <dir>/ca.pem, <dir>/other-ca.pem, <dir>/port
#   tls_fixture.sh stop <dir>
set -euo pipefail
action=$1
dir=$2

if [ "$action" = stop ]; then
  if [ -f "$dir/pid" ]; then
    kill "$(cat "$dir/pid")" 2>/dev/null || true
    rm -f "$dir/pid"
  fi
  exit 0
fi

rm -rf "$dir"
mkdir -p "$dir/www"
cd "$dir"
ca() {  # ca <name> <subject>
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" -days 2 \
    -subj "/CN=$2" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}
ca ca "Conformance CA"
ca other-ca "Other CA"
openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj "/CN=127.0.0.1" \
  2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,DNS:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
  > server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem \
  -days 2 -extfile server.ext 2>/dev/null
reply() {  # reply <file> <body bytes>: the reply with its length, the connection closed after it
  printf 'HTTP/1.0 200 OK\r\nContent-Length: %s\r\nConnection: close\r\n\r\n' "${#2}" > "www/$1"
  printf '%s' "$2" >> "www/$1"
}
reply big.bin "$(head -c 204800 /dev/zero | tr '\0' 'x')"
reply hello.txt "hello over tls"

# The server outlives this script, so it must not hold ctest's output pipe.
# A time limit in case the stop step never runs.
(cd www && exec timeout 900 openssl s_server -accept 127.0.0.1:0 -cert ../server.pem \
  -key ../server.key -HTTP > ../server.log 2>&1 < /dev/null) &
echo $! > pid
for _ in $(seq 1 500); do
  port=$(sed -n 's/^ACCEPT 127\.0\.0\.1:\([0-9]*\)$/\1/p' server.log)
  if [ -n "$port" ]; then
    echo "$port" > port
    exit 0
  fi
  sleep 0.02
done
echo "tls_fixture: the server did not start" >&2
cat server.log >&2
exit 1
