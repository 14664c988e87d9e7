#!/usr/bin/python3
"""Checks a bundle's fast DSP build from its machine code.

The DSP loop is built twice, for the baseline instruction set and, where the
CPU has them, for FMA and AVX2 (runDspFma), with everything it calls inlined.
Should a call escape the inlining, for example through the oversampling
converter's sub-sample loop, the fast build calls a copy of the plug-in's
per-sample code built for the baseline, which reaches std::fma through the
library's fma. Neither shows in a result, only in the time it takes, so this
walks the code itself: from every runDspFma, each function it reaches by a
direct call or jump, and fails on a call to the library's fma or fmaf and on
a DSP component's process() or processBlock() called out of line.

Exit status 0 when the bundle passes, 1 when it does not, 77 (skipped) when
the bundle has no fast build because its architecture needs none.
"""

import argparse
import pathlib
import re
import subprocess
import sys

SKIPPED = 77

FUNCTION = re.compile(r"^([0-9a-f]+) <(.*)>:$")
# "  1234:\tcall   5678 <name>" or a tail call "jmp 5678 <name>"
BRANCH = re.compile(r"^\s*[0-9a-f]+:\s+(call|jmp)\s+[0-9a-f]+ <(.*)>\s*$")
LIBRARY_FMA = re.compile(r"^fma[fl]?@plt$")
OUT_OF_LINE_DSP = re.compile(r"::process(Block)?\(")


def shared_object (bundle):
    found = sorted (pathlib.Path (bundle).glob ("Contents/*-linux/*.so"))
    if not found:
        sys.exit (f"fast_build_check: no shared object in {bundle}")
    return found[0]


def functions (so):
    """Each function's name and the names its direct calls and jumps reach."""
    listing = subprocess.run (["objdump", "-d", "-C", "--no-show-raw-insn", str (so)], check=True,
                              capture_output=True, text=True).stdout
    branches = {}
    current = None
    for line in listing.splitlines():
        m = FUNCTION.match (line)
        if m:
            current = m.group (2)
            branches.setdefault (current, set())
            continue
        m = BRANCH.match (line)
        if m and current is not None:
            target = m.group (2)
            # A branch within a function ("name+0x12") stays in it.
            if "+0x" not in target:
                branches[current].add (target)
    return branches


def faults (branches, root):
    """The forbidden calls reached from root, each with the path to it."""
    found = []
    seen = {root}
    paths = [[root]]
    while paths:
        path = paths.pop()
        for target in sorted (branches.get (path[-1], ())):
            if LIBRARY_FMA.match (target) or OUT_OF_LINE_DSP.search (target):
                found.append (path + [target])
            elif target not in seen and not target.endswith ("@plt"):
                seen.add (target)
                paths.append (path + [target])
    return found


def main():
    parser = argparse.ArgumentParser (description=__doc__.splitlines()[0])
    parser.add_argument ("--bundle", required=True)
    parser.add_argument ("--arch", required=True, help="the target processor, as CMake names it")
    args = parser.parse_args()

    branches = functions (shared_object (args.bundle))
    roots = [name for name in branches if name.startswith ("void Zorv::detail::runDspFma<")]
    if not roots:
        if args.arch not in ("x86_64", "AMD64"):
            print ("no fast build on", args.arch)
            return SKIPPED
        print ("no runDspFma in the bundle: the fast build is missing")
        return 1

    failed = False
    for root in roots:
        for path in faults (branches, root):
            failed = True
            print ("the fast build calls", path[-1], "through:")
            for name in path[:-1]:
                print ("   ", name)
    if not failed:
        print ("fast build clean:", ", ".join (roots))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit (main())
