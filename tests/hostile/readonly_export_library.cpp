// Orrin as read-only data placed among the code: only its symbol tells that it is no function.
extern "C" {
__attribute__((visibility("default"), section(".text.orrin"))) extern const unsigned char Orrin[64];
const unsigned char Orrin[64] = {0xc3};
}
