// The user's manual in the program folder: every page the program opens is
// there, every link of it leads to a page that is there, and a help key
// opens its own topic's page.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <set>

#include "foundations/app_help.h"
#include "foundations/test_desktop.h"
#include "testsupport/message_box_answerer.h"

namespace {

QString readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString helpFolder() { return QFileInfo(AppHelp::DefaultHelpFile()).absolutePath(); }

// Every "<name>.htm" the program's sources hand to the help.
std::set<QString> topicsTheProgramNames() {
  static const QRegularExpression topic(QStringLiteral("\"(\\w+\\.htm)\""));
  std::set<QString> topics;
  QDirIterator it(QStringLiteral(SORTAVO_SOURCE_DIR), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                  QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (path.contains(QStringLiteral("/build")) || path.endsWith(QStringLiteral("_test.cpp"))) continue;
    const QString source = readAll(path);
    if (!source.contains(QStringLiteral("Help")) && !source.contains(QStringLiteral("HelpTopic")))
      continue;
    for (auto m = topic.globalMatch(source); m.hasNext();) topics.insert(m.next().captured(1));
  }
  return topics;
}

TEST(HelpPages, EveryTopicTheProgramNamesIsAPage) {
  ASSERT_TRUE(QFileInfo(AppHelp::DefaultHelpFile()).isFile()) << AppHelp::DefaultHelpFile().toStdString();
  const std::set<QString> topics = topicsTheProgramNames();
  // The dialogs' own topics and the start page at the least.
  for (const char* known : {"index.htm", "properties.htm", "move.htm", "settings.htm", "documents.htm",
                            "folders.htm", "archive_search.htm", "ocr_auto.htm", "Ocr_manual.htm"})
    EXPECT_TRUE(topics.count(QLatin1String(known))) << known << " is no longer named by the sources";
  for (const QString& t : topics)
    EXPECT_TRUE(QFileInfo(helpFolder() + '/' + t).isFile()) << t.toStdString() << " has no page";
}

TEST(HelpPages, EveryLinkLeadsToAPageOfTheManual) {
  static const QRegularExpression link(QStringLiteral("(?:href|src)=\"([^\"]*)\""));
  const QStringList pages = QDir(helpFolder()).entryList({QStringLiteral("*.htm")}, QDir::Files);
  ASSERT_GE(pages.size(), 10);
  std::set<QString> reached{QStringLiteral("index.htm")};
  for (const QString& page : pages) {
    const QString text = readAll(helpFolder() + '/' + page);
    EXPECT_TRUE(text.contains(QStringLiteral("<title>"))) << page.toStdString();
    int links = 0;
    for (auto m = link.globalMatch(text); m.hasNext();) {
      const QString target = m.next().captured(1);
      ++links;
      // The manual stands on its own: no page of it reaches the network.
      EXPECT_FALSE(target.contains(':')) << page.toStdString() << ": " << target.toStdString();
      const QString file = target.section('#', 0, 0);
      EXPECT_TRUE(QFileInfo(helpFolder() + '/' + file).isFile())
          << page.toStdString() << " links to the missing " << target.toStdString();
      reached.insert(file);
    }
    EXPECT_GT(links, 0) << page.toStdString() << " links nowhere";
  }
  // No page is left that nothing links to.
  for (const QString& page : pages)
    EXPECT_TRUE(reached.count(page)) << page.toStdString() << " is reached by no link";
}

// The pages the help hands to the browser of a desktop of the test's own.
TEST(OpenedPages, AHelpKeyOpensItsTopicsPageAndAnUnknownTopicTheStartPage) {
  TestDesktop desktop;
  desktop.write(TestDesktop::SystemApplications, "browser.desktop",
                TestDesktop::entry("Browser", desktop.recorder("browser").toUtf8() + " %u",
                                   "text/html;"));
  testsupport::MessageBoxAnswerer answerer;
  const struct {
    const char* topic;
    const char* page;
  } cases[] = {
      {"properties.htm", "properties.htm"},
      {"index.htm", "index.htm"},
      {"nothing_like_it.htm", "index.htm"},
      {"../index.htm", "index.htm"},
      {"", "index.htm"},
  };
  for (const auto& c : cases) {
    QFile::remove(desktop.recordFile("browser"));
    AppHelp::ShowHelp(nullptr, QLatin1String(c.topic));
    const std::optional<QStringList> opened = desktop.recorded("browser");
    ASSERT_TRUE(opened && opened->size() == 1) << c.topic;
    EXPECT_EQ(QFileInfo(opened->at(0)).canonicalFilePath(),
              QFileInfo(helpFolder() + '/' + c.page).canonicalFilePath())
        << c.topic;
  }
  EXPECT_TRUE(answerer.boxes().empty());
}

}  // namespace
