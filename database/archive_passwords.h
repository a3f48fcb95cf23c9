#pragma once
// The passwords of the archive's database files, by role, and the numbers
// and limits that go with the files.

#include <QString>
#include <cstdint>

namespace archive {

enum class PasswordRole {
  Version5,  // every main and sub database the programs open
  Version4,  // recognising and converting version-4 databases
  Tenvaro,   // databases of the Tenvaro edition
};

QString password(PasswordRole role);

// The connect string of a password: ";PWD=" + password.
QString connectString(const QString& password);
inline QString connectString(PasswordRole role) { return connectString(password(role)); }

// The version of a main database, by the password that opens it.
enum class DatabaseVersion { Unknown = 0, Version4 = 4, Version5 = 5 };

// The default main database, below the program folder.
inline constexpr const char* kDefaultDatabase = "Scanbases/Scanbase30.dat";

// Limits other parts of the program enforce.
inline constexpr std::int64_t kMainDatabaseWarnBytes = 1063256064;  // 1 GiB less 10 MiB
inline constexpr std::int64_t kSubDatabaseMaxBytes = 671088639;  // takes pictures up to this size
inline constexpr std::int64_t kDocumentWarnCount = 200000;
inline constexpr std::int64_t kSubDatabasesWarnKb = 5242880;

}  // namespace archive
