/*
 * Reads the password out of a connect string, turns a password into salted SHA-256 text for
 * storage, and checks a given password against that text. Storing and checking both go through
 * digest, which feeds the salt first and the UTF-8 password second; a change to that order or
 * encoding would make existing stored texts stop matching.
 */
#include "platform/dao/password.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>

namespace dao::detail {
namespace {

QByteArray digest(const QByteArray& salt, const QString& password) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(salt);
  hash.addData(password.toUtf8());
  return hash.result();
}

}  // namespace

QString passwordFromConnect(const QString& connect) {
  const QStringList parts = connect.split(QLatin1Char(';'));
  for (const QString& part : parts) {
    const qsizetype eq = part.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    if (part.left(eq).trimmed().compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0) {
      // The first PWD key wins. Only the first "=" splits a part, so "PWD=a=b" gives "a=b", and
      // spaces in the value are kept.
      return part.mid(eq + 1);
    }
  }
  return QString();
}

QString hashPassword(const QString& password) {
  if (password.isEmpty()) return QString();
  QByteArray salt(16, Qt::Uninitialized);
  // Four 32-bit words fill the 16 bytes of salt exactly.
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), 4);
  return QString::fromLatin1(salt.toHex()) + QLatin1Char(':') +
         QString::fromLatin1(digest(salt, password).toHex());
}

bool passwordMatches(const QString& stored, const QString& password) {
  if (stored.isEmpty()) return true;
  const qsizetype colon = stored.indexOf(QLatin1Char(':'));
  if (colon < 0) return false;
  const QByteArray salt = QByteArray::fromHex(stored.left(colon).toLatin1());
  const QByteArray expected = QByteArray::fromHex(stored.mid(colon + 1).toLatin1());
  const QByteArray actual = digest(salt, password);
  // Compare every byte, so the time taken tells nothing about the password.
  if (expected.size() != actual.size()) return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < actual.size(); ++i) diff |= uchar(expected[i] ^ actual[i]);
  return diff == 0;
}

}  // namespace dao::detail
