/*
 * Creates a database through the host's SetNewDB unless the name is empty or its path is taken,
 * and answers client operation 8 with the outcome.
 */
#include "commandserver/ecf_new_database.h"

#include <QFile>

#include <sys/stat.h>

#include "commandserver/ecf_builtin_commands.h"
#include "commandserver/ecf_host.h"

namespace ECF {

namespace {

bool anythingAt(const QString& file) {
  struct stat st{};
  // lstat looks at a link itself, so one whose target is missing still counts.
  return ::lstat(QFile::encodeName(file).constData(), &st) == 0;
}

}  // namespace

EcfResult NewDatabase(const QString& file) {
  if (file.isEmpty() || anythingAt(file)) {
    RefreshDatabaseLoaded();
    return ECF_ERR_INVALIDFILE;
  }
  return SwitchDatabase(CurrentHost().SetNewDB, file);
}

void InstallNewDatabaseCommand() {
  SetOperation(8, [](const CommandArgs& args, CommandReply& reply) {
    return AnswerTrueOnSuccess(NewDatabase(args.Text(0)), reply);
  });
}

}  // namespace ECF
