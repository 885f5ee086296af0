// Without the export, and holding a unique symbol (an inline function's static), which the
// system loader never unloads.
inline int& Counter() {
    static int count = 0;
    return count;
}
extern "C" __attribute__((visibility("default"))) int OrrinY() { return ++Counter(); }
