#include "profile.h"

// Placeholder until the real reader and writer land.
namespace platform {

int32_t GetPrivateProfileIntA(const QString&, const QString&, int32_t defaultValue, const QString&) {
    return defaultValue;
}

bool WritePrivateProfileStringA(const QString&, const QString&, const QString&, const QString&) {
    return false;
}

}  // namespace platform
