#!/usr/bin/env bash
# Writes a few state blobs as the fuzzers' starting corpus: well-formed
# processor blobs, one followed by the VST3 client's trailer as a DAW stores
# it, and two whose trailer once crashed and hung the bundles.
set -euo pipefail
mkdir -p "$1"
/usr/bin/python3 - "$1" <<'PY'
import pathlib, struct, sys

out = pathlib.Path(sys.argv[1])
decl = '<?xml version="1.0" encoding="UTF-8"?> '

def blob(xml):
    text = (decl + xml).encode()
    return b"VC2!" + struct.pack("<I", len(text)) + text + b"\0"

# The VST3 client's trailer: an int64 0, its ValueTree, the tree's size, the magic.
def trailer(tree, size=None):
    return struct.pack("<q", 0) + tree + struct.pack("<Q", len(tree) if size is None else size) + b"JUCEPrivateData"

def param(name, value):
    return f'<PARAM id="{name}" value="{value}"/>'

seeds = {
    "default": blob("<levelDemo>" + param("Gain", "0.0") + param("UI_Scale", "2.0") + param("Theme", "0.0")
                    + param("Oversampling", "0.0") + "</levelDemo>"),
    "oversampled": blob("<levelDemo>" + param("Gain", "-6") + param("Oversampling", "3") + "</levelDemo>"),
    "uppercase": blob("<LEVELDEMO>" + param("Gain", "24") + "</LEVELDEMO>"),
    "compressor-with-trailer": blob("<kvCompressor>" + param("Threshold", "-20") + param("Ratio", "4") + "</kvCompressor>")
    + trailer(b"JUCEPrivateData\0\x01\x01Bypass\0\x01\x01\x02\0"),
    "trailer-size-0x7fffffff": blob("<levelDemo>" + param("Gain", "3") + "</levelDemo>")
    + trailer(b"JUCEPrivateData\0\x01\x01Bypass\0\x01\x01\x03", 0x7FFFFFFF),
    "tree-0x7fffffff-properties": blob("<levelDemo>" + param("Gain", "3") + "</levelDemo>")
    + trailer(b"JUCEPrivateData\0\x04\xff\xff\xff\x7fBypass\0"),
}
for name, data in seeds.items():
    (out / name).write_bytes(data)
PY
