// The settings file: private-profile (INI) reads and writes of one key at a time.
//
// The file is single-byte text: names and values pass as Latin-1, a character outside it becomes
// '?'. A section starts at a line "[name]"; a key is a line "name=value" below it, and lines before
// the first section belong to none. Names are compared case-insensitively (Latin-1 letters) after
// trimming blanks. Lines starting with ';' are comments, lines without '=' are ignored, a UTF-8
// byte-order mark at the start is skipped and lines may end in LF or CR LF. Only the first of
// duplicate sections is searched, and in it the first of duplicate keys counts.
//
// Only the first kProfileReadLimit bytes of a file count: the lines that end within them, and
// the last line when the file ends there. The program's own file takes a few dozen bytes; the
// bound keeps a huge or endless file from stalling the start or using up memory.
//
// Paths are bytes, as the file system names files; the text overloads encode theirs. A file is
// read or written only where the ownership rule of trusted_path.h trusts it, link targets and
// every folder on the way included; elsewhere it counts as missing and is never written.
#ifndef TESSEL_PLATFORM_PROFILE_H
#define TESSEL_PLATFORM_PROFILE_H

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace platform {

inline constexpr qint64 kProfileReadLimit = 64 * 1024;
// The largest file a write rewrites: it is held whole in memory while its copy is made.
inline constexpr qint64 kProfileWriteLimit = 32 * 1024 * 1024;

// The value's leading integer (blanks, an optional sign, then decimal digits), or `defaultValue`
// when the file, the section or the key is missing. A value without a leading integer, empty
// included, gives 0. Numbers beyond 32 bits clamp to INT32_MIN or INT32_MAX, so a far too large
// level stays out of range instead of wrapping onto a valid one. Anything that is not a readable
// regular file (a directory, a broken link, a pipe), or is not trusted, counts as missing.
// Never throws.
int32_t GetPrivateProfileIntA(const QString& section, const QString& key, int32_t defaultValue,
                              const QByteArray& path);
int32_t GetPrivateProfileIntA(const QString& section, const QString& key, int32_t defaultValue,
                              const QString& path);

// Stores one key's value, creating the file and the section when missing and keeping every other
// line as it was. An existing key's line becomes "name=value" with the name spelled as in the
// file and its own line end; a new key goes after the last non-blank line of the first matching
// section, a new section "[section]" at the end of the file. New lines use the line end of the
// file's first line (LF for a new file). In a file larger than the reader sees (past
// kProfileReadLimit), a new key goes after the last key of the section in sight, or just below
// its header, and a new section before the first one in sight (or, with none in sight, below
// the keys that belong to no section), so that the value reads back; every other byte is copied
// through.
//
// The file is replaced atomically by a copy that keeps its owner and mode (a new file gets 0644
// less the umask), written, flushed to the disk and read back before it takes the file's place;
// a symbolic link is followed and its target replaced, so the link stays. Everything happens in
// the folder held open when the path was checked. Writers in other processes wait for each other
// on a lock file beside the file ("settings.ini.lock"), so that no write is lost between
// another's read and its replacement; copies that this user's interrupted writes left beside it
// (".settings.ini.XXXXXXXX", held by no writer) are removed. The lock is writers_lock.h's, the
// replacement and the removal file_replacement.h's.
//
// Returns false, with the old file untouched byte for byte and `failure` (when given) saying why
// in a few words for the user, when anything fails: a path that is not trusted, a full disk or
// quota, an I/O error, a read-only file, folder or file system, a directory or a broken link at
// the path, an owner that cannot be kept, a lock held for more than a few seconds or a lock file
// that is not a regular file of this user's or root's (never waited on), a file larger
// than kProfileWriteLimit, a value that would not read back, would push another key of the
// section out of the reader's sight or would bring one into the section, or a name or value that
// could not be
// read back (a line break in any of them, '=' or a leading ';' or '[' in the key, ']' in the
// section, an empty key). Storing the value a key already holds leaves the file as it is and
// succeeds. A lock file that a crash left behind, whoever's, holds nothing. The user's own file
// in a group the user is not in keeps its owner and mode but takes the user's group, which is all
// a user may give the copy.
bool WritePrivateProfileStringA(const QString& section, const QString& key, const QString& value,
                                const QByteArray& path, QString* failure = nullptr);
bool WritePrivateProfileStringA(const QString& section, const QString& key, const QString& value,
                                const QString& path);

}  // namespace platform

#endif
