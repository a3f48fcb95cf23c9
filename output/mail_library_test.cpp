#include <gtest/gtest.h>

#include <functional>

#include "output/mail_library.h"

namespace {

using output::MailError;
using output::MailLibrary;

// Each call of the binding, with the error it must give (0: none).
void expectEveryCallGives(MailLibrary& library, int number, const QString& description) {
  const std::function<void()> calls[] = {
      [&] { library.MailClearAttach(); },
      [&] { library.MailAttach(QString()); },
      [&] { library.MailSend(QString(), QString(), QString(), false); },
  };
  const char* names[] = {"MailClearAttach", "MailAttach", "MailSend"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    try {
      calls[i]();
      EXPECT_EQ(number, 0);
    } catch (const MailError& e) {
      EXPECT_EQ(e.number, number);
      EXPECT_EQ(e.description, QString(description).replace("<name>", QLatin1String(names[i])));
    }
  }
}

TEST(MailLibrary, MissingLibraryAndMissingFunctionsAreErrors53And453) {
  MailLibrary missing(QStringLiteral("nosuchmail.dll"));
  expectEveryCallGives(missing, 53, QStringLiteral("File not found: nosuchmail.dll"));
  // A library of ours without the mail functions.
  MailLibrary channel(QStringLiteral("trovecfc.dll"));
  expectEveryCallGives(channel, 453,
                       QStringLiteral("Can't find DLL entry point <name> in trovecfc.dll"));
}

TEST(MailLibrary, TheResourceLibraryOffersAllThree) {
  // Nothing attached and nothing sent: clearing and attaching a path only.
  MailLibrary library;
  EXPECT_NO_THROW(library.MailClearAttach());
  EXPECT_NO_THROW(library.MailAttach(QStringLiteral("/nonexistent/never-sent.jpg")));
  EXPECT_NO_THROW(library.MailClearAttach());
}

}  // namespace
