// The tests' private desktop: while one is in force, whichever way it was
// made, no program of the machine takes a file; afterwards the machine's
// desktop is back, and the program's settings never moved.

#include "foundations/test_desktop.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "foundations/associated_program.h"
#include "foundations/registry.h"
#include "foundations/sys_operations.h"
#include "foundations/test_viewer.h"
#include "testsupport/child_test.h"
#include "testsupport/test_environment.h"

namespace {

std::string programFor(const QString& file) {
  return SysOperations::FindAssociatedProgram(file).toStdString();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(bytes);
}

// The desktop of a machine with a text editor, the default for plain text
// and its only program: the editor's entry in a system data folder, the
// default in a system configuration folder, the MIME database kept. Put
// back when the object goes.
class MachineWithAnEditor {
 public:
  MachineWithAnEditor()
      : root_(testsupport::makeScratchDir("machine")),
        oldDataDirs_(qgetenv("XDG_DATA_DIRS")),
        oldConfigDirs_(qgetenv("XDG_CONFIG_DIRS")) {
    QDir().mkpath(root_ + "/share/applications");
    QDir().mkpath(root_ + "/etc");
    editor_ = root_ + "/editor";
    writeFile(editor_, "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(editor_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeFile(root_ + "/share/applications/editor.desktop",
              TestDesktop::entry("Editor", QFile::encodeName(editor_) + " %f", "text/plain;"));
    writeFile(root_ + "/etc/mimeapps.list", TestDesktop::defaults("text/plain", "editor.desktop"));
    const QStringList dataDirs = QStringList{root_ + "/share"} + TestDesktop::mimeDataFolders(root_);
    qputenv("XDG_DATA_DIRS", QFile::encodeName(dataDirs.join(':')));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(root_ + "/etc"));
  }
  ~MachineWithAnEditor() {
    restore("XDG_DATA_DIRS", oldDataDirs_);
    restore("XDG_CONFIG_DIRS", oldConfigDirs_);
  }
  MachineWithAnEditor(const MachineWithAnEditor&) = delete;
  MachineWithAnEditor& operator=(const MachineWithAnEditor&) = delete;

  QString editor() const { return editor_; }

 private:
  static void restore(const char* name, const QByteArray& value) {
    if (value.isEmpty()) qunsetenv(name);
    else qputenv(name, value);
  }
  QString root_;
  QByteArray oldDataDirs_, oldConfigDirs_;
  QString editor_;
};

TEST(TestDesktop, NoProgramOfTheMachineIsReachedWhileOneIsInForce) {
  MachineWithAnEditor machine;
  const QString dir = testsupport::makeScratchDir("files");
  // An RTF file is plain text too, so the editor takes it as well.
  const QStringList files = {dir + "/notes.txt", dir + "/letter.rtf"};
  for (const QString& file : files) ASSERT_EQ(programFor(file), machine.editor().toStdString());

  const struct {
    const char* what;
    std::function<std::shared_ptr<void>()> make;
    bool keepsUserFolders;
  } cases[] = {
      {"a desktop of the test's own", [] { return std::make_shared<TestDesktop>(); }, false},
      {"one keeping the user's folders",
       [] { return std::make_shared<TestDesktop>(TestDesktop::KeepUserFolders); }, true},
      {"the viewer's own", [] { return std::make_shared<TestViewer>(); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      const std::shared_ptr<void> desktop = c.make();
      for (const QString& file : files) EXPECT_EQ(programFor(file), "") << file.toStdString();
      EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) ==
                    testsupport::settingsDir(),
                c.keepsUserFolders);
    }
    EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
              testsupport::settingsDir());
    for (const QString& file : files) EXPECT_EQ(programFor(file), machine.editor().toStdString());
  }
}

// With the test's own desktop in force, the viewer joins it: what the test
// put on it stays.
TEST(TestDesktop, AViewerJoinsTheDesktopInForce) {
  TestDesktop desktop;
  const QString browser = desktop.recorder("browser");
  desktop.write(TestDesktop::SystemApplications, "browser.desktop",
                TestDesktop::entry("Browser", browser.toUtf8() + " %u", "text/html;"));
  TestViewer viewer;
  const QString dir = testsupport::makeScratchDir("files");
  EXPECT_EQ(programFor(dir + "/page.htm"), browser.toStdString());
  EXPECT_EQ(programFor(dir + "/a.pdf"), viewer.program().toStdString());
}

// The first use of the settings in the process comes while a desktop
// replaces the user's folders.
TEST(TestDesktop, DISABLED_SettingsChild) {
  {
    TestDesktop desktop;
    ASSERT_TRUE(Registry::SetString(HKEY_CURRENT_USER, QString::fromLatin1(Registry::kSettingsKey),
                                    QStringLiteral("DesktopProbe"), QStringLiteral("kept")));
  }
  QFile settings(testsupport::programSettingsFile());
  ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
  EXPECT_TRUE(settings.readAll().contains("DesktopProbe=kept"));
}

TEST(TestDesktop, TheProgramsSettingsStayInTheTestProcesssFolder) {
  const testsupport::ChildResult child =
      testsupport::runChildTest(QStringLiteral("TestDesktop.DISABLED_SettingsChild"));
  EXPECT_TRUE(child.passed()) << child.output.toStdString();
}

}  // namespace
