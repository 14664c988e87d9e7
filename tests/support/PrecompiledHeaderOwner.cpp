// Nothing of its own: the target built from this file compiles the tests'
// shared precompiled header, which the test binaries then reuse.
