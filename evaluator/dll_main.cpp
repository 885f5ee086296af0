// The entry-point callback: the library keeps no per-process or per-thread state to set up.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
