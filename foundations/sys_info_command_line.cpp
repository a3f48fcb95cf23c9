/*
 * Cuts the command line into arguments in one pass over its characters and looks switches up in
 * the result. The overloads without a text take the process's own arguments, which needs a living
 * QCoreApplication, and hand them to those with one; these parse the text afresh at each call.
 */
#include <QCoreApplication>

#include "foundations/sys_info.h"

namespace SysInfo {
namespace {

constexpr int kSwitchArguments = 5;

bool isBlank(QChar c) { return c == ' ' || c == '\t'; }

QString switchText(const QString& name) { return ('-' + name).toLower(); }

}  // namespace

QStringList ParseCommandArgs(const QString& argumentText, int maxCount) {
  const int maximum = std::max(maxCount, 0);
  QStringList args{QString()};
  int n = 0;
  bool quoted = false;
  // Traced: "a'b'c" gives "a" and "bc", because the flag is still set from the a, while "'b'c"
  // gives "b" and "c".
  bool inArgument = false;  // survives a quoted argument on purpose
  // Blanks skipped after a "-" leave this unchanged, so a whole run of them is dropped.
  QChar last;
  for (const QChar c : argumentText) {
    if (!quoted && c == '\'') {
      // A quote always starts an argument of its own.
      if (n == maximum) break;
      quoted = true;
      ++n;
      args.append(QString());
    } else if (quoted) {
      last = c;
      if (c == '\'') {
        if (n == maximum) break;
        quoted = false;
      } else {
        args[n] += c;
      }
    } else if (isBlank(c) && last == '-') {
      // "- ecf" reads as "-ecf".
    } else {
      last = c;
      if (isBlank(c)) {
        inArgument = false;
        continue;
      }
      if (!inArgument) {
        if (n == maximum) break;
        ++n;
        args.append(QString());
        inArgument = true;
      }
      args[n] += c;
    }
  }
  return args;
}

QString CommandLineText() { return QCoreApplication::arguments().mid(1).join(' '); }

QStringList GetCommandArgs(int maxCount) { return ParseCommandArgs(CommandLineText(), maxCount); }

bool HasSwitch(const QString& name) { return HasSwitch(name, CommandLineText()); }

bool HasSwitch(const QString& name, const QString& argumentText) {
  const QStringList args = ParseCommandArgs(argumentText, kSwitchArguments);
  const QString wanted = switchText(name);
  for (qsizetype i = 1; i < args.size(); ++i) {
    if (args[i].toLower() == wanted) return true;
  }
  return false;
}

QString GetSwitchValue(const QString& name) { return GetSwitchValue(name, CommandLineText()); }

QString GetSwitchValue(const QString& name, const QString& argumentText) {
  const QStringList args = ParseCommandArgs(argumentText, kSwitchArguments);
  const QString wanted = switchText(name);
  // Values use up the five places too: in "-a x -b y -c z" the z is cut off, so HasSwitch finds -c
  // but no value is returned for it.
  for (qsizetype i = 1; i + 1 < args.size(); ++i) {
    if (args[i].toLower() == wanted && !args[i + 1].startsWith('-')) return args[i + 1];
  }
  return {};
}

}  // namespace SysInfo
