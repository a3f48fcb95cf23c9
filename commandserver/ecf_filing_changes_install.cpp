/*
 * Connects command ids to the functions that change the archive: opening an inbox, moving, writing
 * fields, deleting, merging and splitting. Each operation converts its arguments, calls one of
 * those functions and sends a reply only on success; other codes are returned for the dispatcher.
 * The merge list is the state kept between commands: one call of command 70 adds to it, and a
 * later one uses it up. InstallFilingChanges must run before these ids are served.
 */
#include "commandserver/ecf_filing_changes_install.h"

#include "commandserver/ecf_delete_move_commands.h"
#include "commandserver/ecf_execute.h"
#include "commandserver/ecf_field_writes.h"
#include "commandserver/ecf_held.h"
#include "commandserver/ecf_merge_split_commands.h"
#include "commandserver/ecf_move_folder_command.h"
#include "commandserver/ecf_open_inbox.h"
#include "commandserver/ecf_state.h"
#include "foundations/custom_date.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/program_globals.h"
#include "platform/dao/lock_wait.h"

namespace ECF {

namespace {

// Every write is cut to the 50 characters of the Text columns, notes too.
constexpr int kFieldLength = 50;

// Builds the operation for a column that needs no check and no refresh of the window. The column
// is captured by value, since the operation outlives this call.
Operation setter(FieldColumn column) {
  return [column](const CommandArgs& args, CommandReply& reply) {
    const std::int32_t id = args.Num32(0);
    QString text = args.Text(1);
    return AnswerTrueOnSuccess(SetField(column, id, text, kFieldLength), reply);
  };
}

void installFolders() {
  SetOperation(10, [](const CommandArgs& args, CommandReply& reply) {
    const QString path = args.Text(0);
    const std::int16_t view = args.Num16(1);
    std::int32_t shown = 0;
    const EcfResult result = OpenInbox(path, view, shown);
    // The number shown goes out as the reply, so the usual true answer does not fit here.
    if (result == ECF_OK) reply.Num32(shown);
    return result;
  });
  SetOperation(13, [](const CommandArgs& args, CommandReply& reply) {
    const std::int32_t id = args.Num32(0);
    const QString path = args.Text(1);
    return AnswerTrueOnSuccess(MoveFolderToPath(id, path, args.Flag(2)), reply);
  });
}

void installFieldWrites() {
  SetOperation(25, [](const CommandArgs& args, CommandReply& reply) {
    const std::int32_t id = args.Num32(0);
    QString name = args.Text(1);
    // SetField cuts name in place, so the list or tree below shows the text as stored, not as
    // sent.
    const EcfResult result = SetField(FieldColumn::Name, id, name, kFieldLength);
    if (result == ECF_OK) ShowNewName(id, name);
    return AnswerTrueOnSuccess(result, reply);
  });
  SetOperation(26, [](const CommandArgs& args, CommandReply& reply) {
    const std::int32_t id = args.Num32(0);
    const std::optional<FieldColumn> column = WordColumn(args.Num16(1));
    // Checked before the text is read, so a word number such as 6 is refused with nothing written.
    if (!column) return ECF_ERR_INVALIDARG;
    QString word = args.Text(2);
    return AnswerTrueOnSuccess(SetField(*column, id, word, kFieldLength), reply);
  });
  SetOperation(27, setter(FieldColumn::Postal));
  SetOperation(28, setter(FieldColumn::Notes));
  SetOperation(29, [](const CommandArgs& args, CommandReply& reply) {
    const std::int32_t id = args.Num32(0);
    QString date = args.Text(1);
    // SetField stores whatever text it gets, so the date has to be checked before the write.
    if (!CustomDate::IsValidYMD(date)) return ECF_ERR_INVALIDARG;
    const EcfResult result = SetField(FieldColumn::Date, id, date, kFieldLength);
    if (result == ECF_OK) ShowNewDate(id, date);
    return AnswerTrueOnSuccess(result, reply);
  });
}

void installChanges() {
  SetOperation(64, [](const CommandArgs& args, CommandReply& reply) {
    std::int32_t id = args.Num32(0);
    bool removed = false;
    const EcfResult result = DeleteDocument(id, removed);
    // A document kept whole by a failure is there: no error, but not done.
    // Kept whole by another program's hold, it is answered where every
    // held command is, the lock named.
    if (result == ECF_OK && !removed && CommandMetHold()) return ECF_ERR_UNDEFINED;
    // A document that was kept without an error is answered with false, not with an error code.
    if (result == ECF_OK) reply.Bool(removed);
    return result;
  });
  SetOperation(72, [](const CommandArgs& args, CommandReply& reply) {
    std::int32_t id = args.Num32(0);
    return AnswerTrueOnSuccess(DeleteFolder(id), reply);
  });
  SetOperation(21, [](const CommandArgs& args, CommandReply& reply) {
    // Path and flag are passed as functions, so they are converted only when MoveDocument asks for
    // them; a bad one then ends the command from inside that call. They refer to args and must not
    // be kept after it.
    return AnswerTrueOnSuccess(MoveDocument(args.Num32(0), [&args] { return args.Text(1); },
                                            [&args] { return args.Flag(2); }),
                               reply);
  });
  SetOperation(70, [](const CommandArgs& args, CommandReply& reply) {
    // Served without a database by the table; without one there is nothing
    // to merge.
    if (!g_bEcfDatabaseLoaded) return ECF_ERR_NODATABASE;
    // The first argument picks the step: 4 adds a document, 8 empties the list, 2 merges what was
    // gathered. The meaning of the further arguments depends on it.
    switch (args.Num16(0)) {
      case 4: {
        const EcfResult result = AddToMergeList(args.Num32(1));
        if (result == ECF_OK) reply.Num32(0);
        return result;
      }
      case 8:
        ResetIdList(g_alEcfMergeList);
        reply.Num32(0);
        return ECF_OK;
      case 2: {
        // A merge needs at least two documents; a shorter list is left as it is.
        if (g_alEcfMergeList.size() <= 1) return ECF_ERR_DOCUMENT;
        const dao::LockWaitForWrite asWrite(g_dbMain);
        // Parent and name are converted before the list is emptied, so an unusable argument ends
        // the command with the list intact.
        const std::int32_t parent = args.Num32(2);
        const QString name = args.Text(3);
        // The ids are copied first, because the shared list is emptied before the merge starts.
        // After a failure without a hold it stays empty, and the client has to add its documents
        // again.
        const QList<std::int32_t> ids = g_alEcfMergeList;
        ResetIdList(g_alEcfMergeList);
        const std::int32_t head = MergeDocuments(ids, parent, name);
        if (head < 0) {
          // Stopped by another program's hold, nothing merged: the list
          // stays for the client to try again.
          if (CommandMetHold()) g_alEcfMergeList = ids;
          // After a hold this code does not stand: the dispatcher sees the hold and takes the
          // result of AnswerHeld instead.
          return ECF_ERR_BUSY;
        }
        reply.Num32(head);
        return ECF_OK;
      }
      default:
        return ECF_ERR_INVALIDARG;
    }
  });
  SetOperation(71, [](const CommandArgs& args, CommandReply& reply) {
    if (!g_bEcfDatabaseLoaded) return ECF_ERR_NODATABASE;
    std::int32_t id = args.Num32(0);
    // SplitDocument reports only success or failure, so each failure that it returns gets this one
    // code.
    if (!SplitDocument(id)) return ECF_ERR_INVALIDARG;
    reply.Bool(true);
    return ECF_OK;
  });
}

}  // namespace

// Running it again only replaces the same operations, as the table holds one for each id.
void InstallFilingChanges() {
  installFolders();
  installFieldWrites();
  installChanges();
}

}  // namespace ECF
