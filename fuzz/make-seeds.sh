#!/usr/bin/env bash
# Writes a few well-formed state blobs as the fuzzer's starting corpus.
set -euo pipefail
dir=$1
mkdir -p "$dir"
seed() {
    local name=$1 xml=$2
    python3 -c 'import struct,sys; x=sys.argv[1].encode(); sys.stdout.buffer.write(b"VC2!"+struct.pack("<I",len(x))+x+b"\0")' "$xml" >"$dir/$name"
}
decl='<?xml version="1.0" encoding="UTF-8"?> '
seed default "$decl<levelDemo><PARAM id=\"Gain\" value=\"0.0\"/><PARAM id=\"UI_Scale\" value=\"2.0\"/><PARAM id=\"Theme\" value=\"0.0\"/><PARAM id=\"Oversampling\" value=\"0.0\"/></levelDemo>"
seed oversampled "$decl<levelDemo><PARAM id=\"Gain\" value=\"-6\"/><PARAM id=\"Oversampling\" value=\"3\"/></levelDemo>"
seed uppercase "$decl<LEVELDEMO><PARAM id=\"Gain\" value=\"24\"/></LEVELDEMO>"
