// Loads like the evaluation library but exports something else, so binding finds no Orrin.
extern "C" __attribute__((visibility("default"))) int NotOrrin(int value) { return value + 1; }
