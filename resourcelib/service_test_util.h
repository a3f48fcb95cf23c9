#pragma once
// The resource library's service functions, bound by name from the built
// library as the programs bind them, and small helpers for their tests.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QThread>
#include <chrono>
#include <functional>
#include <string>

#include "platform/files/library_loader.h"
#include "resourcelib/trov5wui.h"

namespace servicetest {

struct ServiceLibrary {
  LoadedLibrary library{"trov5wui.dll"};
  CompactFn compact = library.function<CompactFn>("Compact");
  RepairFn repair = library.function<RepairFn>("Repair");
  GetThreadStateFn threadState = library.function<GetThreadStateFn>("GetThreadState");
  EnableLogFn enableLog = library.function<EnableLogFn>("EnableLog");
  DisableLogFn disableLog = library.function<DisableLogFn>("DisableLog");
  MailSendFn mailSend = library.function<MailSendFn>("MailSend");
  MailAttachFn mailAttach = library.function<MailAttachFn>("MailAttach");
  MailClearAttachFn mailClearAttach = library.function<MailClearAttachFn>("MailClearAttach");

  bool complete() const {
    return compact && repair && threadState && enableLog && disableLog && mailSend && mailAttach &&
           mailClearAttach;
  }
  // Polls the state as the program does, without its one-second pause.
  int waitForState() const {
    int state;
    while ((state = threadState()) == -1) QThread::yieldCurrentThread();
    return state;
  }
};

inline std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

inline QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Waits until condition holds; false after 20 seconds (a broken library,
// not a slow one).
inline bool eventually(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QThread::msleep(5);
  }
  return true;
}

}  // namespace servicetest
