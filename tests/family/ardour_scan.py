#!/usr/bin/python3
"""Scans one bundle with the DAW's VST3 scanner and checks what it recorded.

The scanner loads the bundle as the DAW does and writes what it found to an
XML cache file under $XDG_CACHE_HOME/ardour7/vst/; a scan of its own in a
fresh cache folder leaves the user's cache alone.
"""

import argparse
import glob
import os
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    for option in ("scanner", "cache", "bundle", "name", "vendor", "version", "category"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()

    if not os.access(args.scanner, os.X_OK):
        sys.exit(f"{args.scanner} is missing: install Debian's ardour package")
    shutil.rmtree(args.cache, ignore_errors=True)
    os.makedirs(args.cache)
    env = dict(os.environ, XDG_CACHE_HOME=args.cache, LD_LIBRARY_PATH=os.path.dirname(args.scanner))
    scan = subprocess.run([args.scanner, "--force", args.bundle], env=env, capture_output=True,
                          text=True, timeout=120)
    print(scan.stdout + scan.stderr)
    if scan.returncode != 0:
        sys.exit(f"the scanner failed with exit code {scan.returncode}")

    caches = glob.glob(os.path.join(args.cache, "ardour7", "vst", "*.v3i"))
    if len(caches) != 1:
        sys.exit(f"expected one cache file, found {caches}")
    root = ElementTree.parse(caches[0]).getroot()
    plugins = root.findall("VST3Info")
    if len(plugins) != 1:
        sys.exit(f"expected one plug-in in the bundle, found {len(plugins)}")

    found = plugins[0].attrib
    expected = {
        "name": args.name,
        "vendor": args.vendor,
        "version": args.version,
        "category": args.category,
        # Stereo in and out, the mono side chain, no MIDI.
        "n_inputs": "2",
        "n_outputs": "2",
        "n_aux_inputs": "1",
        "n_aux_outputs": "0",
        "n_midi_inputs": "0",
        "n_midi_outputs": "0",
    }
    wrong = [f"{key}: {found.get(key)!r}, expected {value!r}" for key, value in expected.items()
             if found.get(key) != value]
    if wrong:
        sys.exit("the scanner saw:\n  " + "\n  ".join(wrong))
    print(f"{args.name}: the scanner found it as expected")


if __name__ == "__main__":
    main()
