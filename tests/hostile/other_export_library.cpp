// A well-formed shared library that exports something other than Orrin.
extern "C" __attribute__((visibility("default"))) int OrrinX(int value) { return value + 1; }
