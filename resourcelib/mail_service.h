#pragma once
// One mail at a time to the desktop's mail program, on a worker thread.
// xdg-email is looked for on PATH when the library is loaded; without it
// every send fails with -1.
//
// The attachment list is guarded by a lock and copied into each send, so an
// attachment added while a mail is on its way belongs to the next mail.
// Sends queue behind each other.
//
// Deleting attachments: xdg-email returns as soon as the compose window is
// handed to the mail program, before that program has read the files. So a
// mail that was handed over keeps its files until the process ends, and
// only a mail that was not (no xdg-email, a failed run) has them deleted at
// once.

#include <string>

namespace trov5wui {

// Appends path unchanged; an empty path attaches nothing.
void AttachMailFile(std::string path);
void ClearMailAttachments();

// Hands the mail with the current attachments to a worker and empties the
// list. The recipient is trimmed of white space at both ends. Log lines:
// "Mail: Executing thread <id>", "Mail: Open dialog...", "Mail: Sent: [<code>]"
// with 0 handed over or 2 failed; a code other than 0, 1 and 3 adds
// "E-mail kon niet worden verstuurd!\n\n MAPI code: <code>" (no line end).
void SendMail(std::string recipient, std::string subject, std::string body, bool deleteAfter);

}  // namespace trov5wui
