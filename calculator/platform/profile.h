// The settings file: private-profile (INI) reads and writes of one key at a time.
#ifndef TESSEL_PLATFORM_PROFILE_H
#define TESSEL_PLATFORM_PROFILE_H

#include <QString>
#include <cstdint>

namespace platform {

// The value's leading integer (blanks, an optional sign, then decimal digits), or `defaultValue`
// when the file, the section or the key is missing. Section and key match in any case; the first
// of duplicate sections or keys wins.
int32_t GetPrivateProfileIntA(const QString& section, const QString& key, int32_t defaultValue,
                              const QString& path);

// Stores one key's value, creating the file and the section when missing and keeping every other
// line as it was. The file is replaced atomically; a failure is silent.
bool WritePrivateProfileStringA(const QString& section, const QString& key, const QString& value,
                                const QString& path);

}  // namespace platform

#endif
