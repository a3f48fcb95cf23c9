#pragma once
// The field labels of a main database: the captions of the name, the five
// search words, the postal code and the notes, kept scrambled in a file
// beside the database (its path with ".ifw" for its extension). Windows that
// show these captions register as caption hosts and are refreshed when the
// captions are saved. User-interface thread only.

#include <QString>
#include <array>
#include <cstdint>

class QWidget;

namespace User {

// The key of the field-labels file.
inline const QString kLabelsKey = QStringLiteral("KOLV\u00A9DAMPIER");

// The key's characters as their decimal codes ("©" is 169), run together.
QString KeyDigits(const QString& key);

// Each UTF-8 byte of the text XOR the code of the next key digit (cycling),
// as two upper-case hex digits. ASCII text thus scrambles one byte a
// character.
QString ScrambleText(const QString& text, const QString& key);

// The reverse: pairs of hex digits (either case; reading stops at a non-hex
// digit, a pair that starts with one reads 0, a last single digit is read
// alone) XOR the key digits; the bytes as UTF-8, or as Latin-1 where they
// are not valid UTF-8.
QString UnscrambleText(const QString& scrambled, const QString& key);

// The labels file of a database: its path without its extension, ".ifw".
QString SearchDescriptionsFile(const QString& databasePath);

// Fills the captions: from the open main database's labels file unless
// `defaults` is set or no database is open, otherwise (and after any reading
// failure, which is logged and shown) from the texts 106, 107 + i, 115, 116.
// words[5] is only filled from the defaults. Returns the width of the widest
// caption in `form`'s font, at most 80, plus 24 (104 when it cannot be
// measured).
std::int16_t GetSearchDescriptionLabels(const QWidget* form, QString& name,
                                        std::array<QString, 6>& words, QString& postalCode,
                                        QString& notes, bool defaults);

// Writes the eight captions (name, words 1-5, postal code, notes) to the open
// main database's labels file, beside and renamed over the old one, then
// refreshes the caption hosts. On failure shows warning 554 and returns
// false; an old file is then left as it was.
bool SaveSearchDescriptions(const std::array<QString, 8>& captions);

// A window that shows the field captions (the search and scan dialogs).
class CaptionHost {
 public:
  virtual ~CaptionHost() = default;
  virtual void SetSearchDescription(bool& defaults) = 0;
};

// Hosts register while they exist; they are refreshed in registration order.
void AddCaptionHost(CaptionHost* host);
void RemoveCaptionHost(CaptionHost* host);

}  // namespace User
