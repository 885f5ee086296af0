// A well-formed shared library whose Orrin is data, not a function: calling it runs its bytes.
extern "C" {
__attribute__((visibility("default"))) unsigned char Orrin[64] = {0xc3};
}
