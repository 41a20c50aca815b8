#!/bin/sh
# Makes the TLS files of the network tests anew: a test authority, a certificate it signs for the
# namespace's hosts, and one that no authority the tests know signs. They last a hundred years,
# so the tests never need this again; it is kept to say how they were made.
set -eu
cd "$(dirname "$0")"
days=36500
openssl req -x509 -newkey rsa:2048 -nodes -days $days -subj "/CN=Velmora test authority" \
    -keyout authority.key -out authority.pem
openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout server.key -out server.csr
printf 'subjectAltName=DNS:localhost,IP:127.0.0.1,IP:198.51.100.2\n' > server.ext
openssl x509 -req -in server.csr -CA authority.pem -CAkey authority.key -CAcreateserial \
    -days $days -extfile server.ext -out server.pem
openssl req -x509 -newkey rsa:2048 -nodes -days $days -subj "/CN=localhost" \
    -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" -keyout stranger.key -out stranger.pem
rm -f server.csr server.ext authority.srl authority.key
