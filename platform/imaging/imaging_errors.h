#pragma once
// The imaging control's error numbers. Every failing operation answers one of
// these (the resource library holds their texts, numbers 20000-20315); 0 is
// success.

#include <stdexcept>

namespace imaging {

enum ImgError : int {
  kImgOk = 0,
  kImgErrFailure = 20000,           // ERROR_FAILURE
  kImgErrNoMemory = 20001,          // ERROR_NO_MEMORY: also more pixels than a decode may hold
  kImgErrNoBitmap = 20002,          // ERROR_NO_BITMAP: no image held, unknown handle
  kImgErrFileWrite = 20005,         // ERROR_FILE_WRITE
  kImgErrFileRead = 20007,          // ERROR_FILE_READ: the file system failed a read
  kImgErrInvFilename = 20008,       // ERROR_INV_FILENAME
  kImgErrFileFormat = 20009,        // ERROR_FILE_FORMAT: not an image format the control lists
  kImgErrFileNotFound = 20010,      // ERROR_FILE_NOT_FOUND
  kImgErrInvRange = 20011,          // ERROR_INV_RANGE: rectangle outside the image; a side
                                    // longer than the control or the store takes
  kImgErrInvParameter = 20013,      // ERROR_INV_PARAMETER
  kImgErrFileOpen = 20014,          // ERROR_FILE_OPEN
  kImgErrNotSupported = 20016,      // ERROR_NOT_SUPPORTED: unknown format or operation code
  kImgErrPrinter = 20018,           // ERROR_PRINTER: no active painter to render on
  kImgErrBitsPerPixel = 20027,      // ERROR_BITPERPIXEL
  kImgErrInvalidImageDims = 20044,  // ERROR_INVALID_IMAGE_DIMS: empty or above the pixel limit
  kImgErrCompressedData = 20062,    // ERROR_COMPRESSED_DATA_FAILURE: damaged image data
  kImgErrPrematureEof = 20073,      // ERROR_PREMATURE_EOF: the file ends before its image data
  kImgErrBadTag = 20140,            // ERROR_BAD_TAG: a TIFF directory the reader refuses
  kImgErrPageNotFound = 20310,      // ERROR_PAGE_NOT_FOUND
};

// Thrown by a control whose error raising is on (ImgRaiseErrors) instead of
// answering the number.
class ImagingError : public std::runtime_error {
 public:
  explicit ImagingError(int number);
  int number() const { return number_; }

 private:
  int number_;
};

}  // namespace imaging
