#!/usr/bin/env bash
# A TLS web server on 127.0.0.1 for the Windows test program under Wine (which cannot host one
# itself): openssl s_server answering with the ready replies in <dir>/www (-HTTP: each file
# holds a whole HTTP reply) under a certificate of a test CA.
#   tls_fixture.sh start <dir>   writes <dir>/ca.pem, <dir>/other-ca.pem, <dir>/port
#   tls_fixture.sh start-web <dir>
#                                the web server alone (<dir>/ca.pem, <dir>/port): no key made
#                                for what is not used (each takes seconds on a busy machine)
#   tls_fixture.sh stop <dir>
# Beside it, servers whose certificates of the same CA are not a web server's for 127.0.0.1:
# <dir>/port-wrong-name (another name) and <dir>/port-client-only (for client authentication
# only); and the server's twin that speaks TLS 1.2 alone, <dir>/port-tls12.
set -euo pipefail
action=$1
dir=$2

if [ "$action" = stop ]; then
  if [ -f "$dir/pid" ]; then
    # shellcheck disable=SC2046
    kill $(cat "$dir/pid") 2>/dev/null || true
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
[ "$action" = start-web ] || ca other-ca "Other CA"
leaf() {  # leaf <name> <common name> <extensions>: a certificate of the test CA
  openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=$2" \
    2>/dev/null
  printf '%b' "$3" > "$1.ext"
  openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -out "$1.pem" \
    -days 2 -extfile "$1.ext" 2>/dev/null
}
leaf server 127.0.0.1 \
  'subjectAltName=IP:127.0.0.1,DNS:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n'
reply() {  # reply <file> <body bytes>: the reply with its length, the connection closed after it
  printf 'HTTP/1.0 200 OK\r\nContent-Length: %s\r\nConnection: close\r\n\r\n' "${#2}" > "www/$1"
  printf '%s' "$2" >> "www/$1"
}
reply big.bin "$(head -c 204800 /dev/zero | tr '\0' 'x')"
reply hello.txt "hello over tls"

# The servers outlive this script, so they must not hold ctest's output pipe.
# A time limit in case the stop step never runs.
serve() {  # serve <certificate name> <port file> <log name> [s_server options]
  local cert=$1 portfile=$2 log=$3
  shift 3
  (cd www && exec timeout 900 openssl s_server -accept 127.0.0.1:0 -cert "../$cert.pem" \
    -key "../$cert.key" -HTTP "$@" > "../$log.log" 2>&1 < /dev/null) &
  echo $! >> pid
  # Real time: openssl starts in a moment, or in seconds on a busy machine.
  local until=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$until" ]; do
    # (its log is there once the server's shell has started)
    port=$(sed -n 's/^ACCEPT 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$log.log" 2>/dev/null || true)
    if [ -n "$port" ]; then
      echo "$port" > "$portfile"
      return 0
    fi
    sleep 0.02
  done
  echo "tls_fixture: the server $log did not start" >&2
  cat "$log.log" >&2
  return 1
}
serve server port server
[ "$action" != start-web ] || exit 0

leaf wrong-name wrong.example \
  'subjectAltName=DNS:wrong.example\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n'
leaf client-only 127.0.0.1 \
  'subjectAltName=IP:127.0.0.1,DNS:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=clientAuth\n'
serve wrong-name port-wrong-name wrong-name
serve client-only port-client-only client-only
# A host that speaks TLS 1.2 alone.
serve server port-tls12 server-tls12 -tls1_2
