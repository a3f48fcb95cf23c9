/*
 * Binds the command numbers of the filing commands to handlers, each a thin adapter between the
 * channel and a function that does the work. A handler reads its arguments by position, calls that
 * function and returns its result code. A value goes into the reply only on ECF_OK, so a failed
 * command answers with its error alone.
 */
#include "commandserver/ecf_filing_commands.h"

#include "commandserver/ecf_document_rows.h"
#include "commandserver/ecf_execute.h"
#include "commandserver/ecf_field_commands.h"
#include "commandserver/ecf_filing_changes_install.h"
#include "commandserver/ecf_folder_commands.h"
#include "commandserver/ecf_selection_commands.h"
#include "foundations/program_state/reader_edition.h"

namespace ECF {

namespace {

// The returned handler outlives this call, so it holds its own copy of the column.
Operation getter(FieldColumn column) {
  return [column](const CommandArgs& args, CommandReply& reply) {
    QString text;
    const EcfResult result = GetField(column, text, args.Num32(0));
    if (result == ECF_OK) reply.Str(text);
    return result;
  };
}

void installFolders() {
  SetOperation(14, [](const CommandArgs& args, CommandReply& reply) {
    return AnswerTrueOnSuccess(SelectFolder(args.Num32(0)), reply);
  });
}

void installSelection() {
  SetOperation(18, [](const CommandArgs&, CommandReply& reply) {
    std::int32_t count = 0;
    const EcfResult result = EnumSelection(count);
    if (result == ECF_OK) reply.Num32(count);
    return result;
  });
  // Positions count from 1: with one item selected, 1 answers its id, while 0 and 2 are refused as
  // invalid arguments.
  SetOperation(20, [](const CommandArgs& args, CommandReply& reply) {
    std::int32_t id = 0;
    const EcfResult result = GetSelectedItem(args.Num16(0), id);
    if (result == ECF_OK) reply.Num32(id);
    return result;
  });
  // Deselecting leaves the viewer alone, so command 22 still answers the document on show.
  SetOperation(19, [](const CommandArgs&, CommandReply&) {
    ClearSelection();
    return ECF_OK;
  });
  // An empty viewer is not an error: the reply is then the number -1.
  SetOperation(22, [](const CommandArgs&, CommandReply& reply) {
    std::int32_t id = -1;
    const EcfResult result = GetActiveItemId(id);
    if (result == ECF_OK) reply.Num32(id);
    return result;
  });
  SetOperation(23, [](const CommandArgs& args, CommandReply& reply) {
    std::int16_t type = 0;
    const EcfResult result = GetItemType(args.Num32(0), type);
    if (result == ECF_OK) reply.Num16(type);
    return result;
  });
  SetOperation(17, [](const CommandArgs&, CommandReply& reply) {
    return AnswerTrueOnSuccess(ClearList(), reply);
  });
  // With the flag set the document joins a mixed list and no folder is opened; otherwise its own
  // folder is shown.
  SetOperation(16, [](const CommandArgs& args, CommandReply& reply) {
    std::int32_t id = args.Num32(0);
    const bool collect = args.Flag(1);
    return AnswerTrueOnSuccess(OpenDocument(id, collect), reply);
  });
}

void installFieldReads() {
  SetOperation(30, getter(FieldColumn::Name));
  // The word number is tested before the id is looked up: id 999 with word 6 gives
  // ECF_ERR_INVALIDARG, not the error for an unknown id.
  SetOperation(31, [](const CommandArgs& args, CommandReply& reply) {
    const std::int32_t id = args.Num32(0);
    const std::optional<FieldColumn> column = WordColumn(args.Num16(1));
    if (!column) return ECF_ERR_INVALIDARG;
    QString word;
    const EcfResult result = GetField(*column, word, id);
    if (result == ECF_OK) reply.Str(word);
    return result;
  });
  SetOperation(32, getter(FieldColumn::Postal));
  SetOperation(33, getter(FieldColumn::Notes));
  SetOperation(34, getter(FieldColumn::Date));
  SetOperation(61, getter(FieldColumn::Content));
}

}  // namespace

// The window is handed over first, so it is in place before a handler can run.
void InstallFilingCommands(FilingWindow window) {
  SetFilingWindow(std::move(window));
  installFolders();
  installSelection();
  installFieldReads();
  // The reader changes nothing: the handlers of the commands that create,
  // change, move or delete stay out of its program with the commands.
  if constexpr (!ReaderEdition) InstallFilingChanges();
}

}  // namespace ECF
