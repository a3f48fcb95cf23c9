#pragma once
// Files written out of the program are never seen half-made: they are
// written under a hidden temporary name in their own folder and published by
// a rename that never replaces what is there (a free "_001" name is taken
// when the name was taken meanwhile). MultipageTiffWriter builds a TIFF of
// several pages that way: every page is appended to the temporary file, and
// what is published is always a whole, readable file of the pages that went
// in. User-interface thread only; nothing here logs or shows a box.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/imaging/image_codec.h"

namespace imaging {

class ImageHolder;

// A new, empty hidden file beside `target`, made with O_EXCL; its path, or
// empty when none can be made (the folder is missing or not writable). The
// name carries the writing process and machine so that what a killed writer
// left can be told from what a running one is still writing:
// ".<name>.sortavo-<pid>-<host>-<random>.part" (<name> shortened when the
// whole would be too long for the file system).
QString HiddenTempBeside(const QString& target);

// Removes from `folder` the hidden files of the pattern above that a writer
// left behind when its process ended before publishing them: only names of
// exactly that pattern, made on this machine by a process that no longer
// runs, regular files of our own user (a link, a folder or anything else of
// that name stays; nothing is followed). The paths removed.
QStringList RemoveDeadPartials(const QString& folder);

// Renames `temp` to `target` without replacing an existing file; when the
// name is taken, to the first free name with "_001", "_002", ... before the
// extension. The name published, or empty on failure (the temporary file is
// then removed).
QString PublishWithoutReplacing(const QString& temp, const QString& target);

// Writes the bytes to a new hidden file beside `target` (HiddenTempBeside):
// flushed to the disk when `flush`, else with its writing to the disk
// started. The hidden file's path, or empty on failure (nothing left).
QString WriteHiddenBeside(const QString& target, const QByteArray& bytes, bool flush);

// Writes the bytes to a hidden file beside `target`, flushes it and
// publishes it without replacing; the name published, or empty on failure
// (nothing left behind).
QString WriteNewFile(const QString& target, const QByteArray& bytes);

// Saves the image as a new file beside `target` and publishes it without
// replacing (ImgSave's format, bits and quality). `result` receives ImgSave's
// answer or an imaging error number; the name published or empty.
QString SaveNewImage(ImageHolder& image, const QString& target, int format, int bits, int quality,
                     int& result);

class MultipageTiffWriter {
 public:
  explicit MultipageTiffWriter(QString target) : target_(std::move(target)) {}
  ~MultipageTiffWriter();
  MultipageTiffWriter(const MultipageTiffWriter&) = delete;
  MultipageTiffWriter& operator=(const MultipageTiffWriter&) = delete;

  // Makes the temporary file; with `extendExisting`, as a copy of the
  // target's bytes so pages go after its own. False when it cannot be made.
  bool Open(bool extendExisting = false);
  // Appends the image as one more page (ImgSave's arguments); 0 when the
  // page is in the file, else the imaging error. A failed page leaves the
  // pages before it as they were.
  int Append(ImageHolder& image, int format, int bits, int quality);
  // Appends the page of a stored one-page G4 TIFF as it is (its strips not
  // decoded, saveStoredG4Page); answers as Append.
  int AppendStored(const QByteArray& g4Tiff);
  int PagesWritten() const { return pages_; }
  const QString& Target() const { return target_; }

  // The pages written, published under the target's name or a free one
  // beside it; empty (and the temporary file removed) when no page was
  // written or the rename failed.
  QString Publish();
  // For an extended file: replaces the target by the temporary file (a link
  // is followed, the file it leads to is replaced). Empty on failure, the
  // target then left as it was.
  QString PublishReplacing();
  // Removes the temporary file; the target is left as it was.
  void Discard();

 private:
  QString target_;
  QString temp_;
  int pages_ = 0;
  bool extending_ = false;
  // Where the next stored page goes; known only while the stored pages
  // follow one another.
  TiffAppendState storedAt_;
};

}  // namespace imaging
