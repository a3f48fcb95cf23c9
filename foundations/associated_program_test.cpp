// The desktop's associated program: Exec lines as argument vectors, and the
// default application found through this process's own XDG folders.

#include "foundations/associated_program.h"

#include <gtest/gtest.h>

#include "foundations/sys_operations.h"
#include "foundations/test_viewer.h"

namespace {

TEST(ExecLine, ArgumentVectors) {
  const QString file = QStringLiteral("/data/it's \"a\" $(x); b %f.pdf");
  const struct {
    const char* exec;
    QStringList argv;
  } cases[] = {
      {"viewer %f", {"viewer", file}},
      {"viewer --a %U --icon %i %c %k", {"viewer", "--a", file, "--icon"}},
      {"viewer", {"viewer", file}},  // no file code: the file goes last
      {"\"my viewer\" \"--opt=a b\" %F", {"my viewer", "--opt=a b", file}},
      {"viewer 100%% --file=%u", {"viewer", "100%", "--file=" + file}},
      {"\"v\\\"q\\\\\" %f", {"v\"q\\", file}},
      {"  viewer\t%f  ", {"viewer", file}},
      {"viewer %i%c", {"viewer", file}},
  };
  for (const auto& c : cases) {
    const auto argv = SysOperations::ExpandExecLine(c.exec, file);
    ASSERT_TRUE(argv.has_value()) << c.exec;
    EXPECT_EQ(*argv, c.argv) << c.exec;
  }
  for (const char* bad : {"", "   ", "viewer \"unbalanced %f"}) {
    EXPECT_FALSE(SysOperations::ExpandExecLine(bad, file).has_value()) << bad;
  }
}

TEST(AssociatedProgram, DefaultApplicationOfTheFileType) {
  TestViewer viewer;
  const QString dir = testsupport::makeScratchDir("files");
  EXPECT_EQ(SysOperations::FindAssociatedProgram(dir + "/report.pdf"), viewer.program());
  const auto command = SysOperations::ResolveAssociatedCommand(dir + "/-report.PDF");
  ASSERT_TRUE(command.has_value());
  EXPECT_EQ(command->arguments, (QStringList{"--view", dir + "/-report.PDF"}));
  // An entry whose program is missing, a type without a default, no path.
  EXPECT_EQ(SysOperations::FindAssociatedProgram(dir + "/letter.rtf"), "");
  EXPECT_EQ(SysOperations::FindAssociatedProgram(dir + "/data.sortavo-unknown"), "");
  EXPECT_EQ(SysOperations::FindAssociatedProgram(""), "");
}

}  // namespace
