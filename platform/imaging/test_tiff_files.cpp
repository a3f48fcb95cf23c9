/*
 * Builds TIFF and JPEG files in memory as test input, with samples computed from their position.
 * tiffOf keeps one MemoryFile for the whole file and hands each page either to libtiff, through
 * callbacks onto that buffer, or to a writer here that edits the same bytes. The libtiff handle
 * must be closed before those bytes are edited, and is opened again to append. Both ways take
 * their pixels from packed; a page that fails makes the whole result empty. colourJpegOfScans
 * stands apart and drives libjpeg with its own list of scans.
 */
#include "platform/imaging/test_tiff_files.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE first
#include <jpeglib.h>
// clang-format on
#include <tiffio.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace testtiff {

namespace {

// A file in memory that libtiff writes, and reads back as it writes.
struct MemoryFile {
  QByteArray bytes;
  // One position for reading and writing; after a seek it may lie past the end.
  qint64 at = 0;
};

tmsize_t readMemory(thandle_t h, void* out, tmsize_t n) {
  auto* f = static_cast<MemoryFile*>(h);
  // Past the end the difference is negative, so the outer max turns it into a read of 0 bytes.
  const qint64 count = std::max<qint64>(0, std::min<qint64>(n, f->bytes.size() - f->at));
  std::memcpy(out, f->bytes.constData() + f->at, size_t(count));
  f->at += count;
  return tmsize_t(count);
}

tmsize_t writeMemory(thandle_t h, void* in, tmsize_t n) {
  auto* f = static_cast<MemoryFile*>(h);
  // Grows only when the write passes the end, so libtiff can go back and patch an offset without
  // cutting the file.
  if (f->at + n > f->bytes.size()) f->bytes.resize(qsizetype(f->at + n));
  std::memcpy(f->bytes.data() + f->at, in, size_t(n));
  f->at += n;
  return n;
}

toff_t seekMemory(thandle_t h, toff_t offset, int whence) {
  auto* f = static_cast<MemoryFile*>(h);
  const qint64 base = whence == SEEK_CUR ? f->at : whence == SEEK_END ? f->bytes.size() : 0;
  f->at = base + qint64(offset);
  return toff_t(f->at);
}

// Nothing to release: the MemoryFile belongs to tiffOf, which still needs its bytes after
// TIFFClose.
int closeMemory(thandle_t) { return 0; }
toff_t sizeOfMemory(thandle_t h) { return toff_t(static_cast<MemoryFile*>(h)->bytes.size()); }
// Returning 0 says the file cannot be mapped, so libtiff goes through readMemory.
int noMap(thandle_t, void**, toff_t*) { return 0; }
void noUnmap(thandle_t, void*, toff_t) {}

// The samples of a block of the page (its pixels from x, y on, w x h of
// them; those past the page's edge repeat its last ones), packed as
// libtiff takes them: whole bytes a row, the first pixel in the highest
// bits, 16-bit samples in this machine's order.
std::vector<unsigned char> packed(const Page& p, int x0, int y0, int w, int h, int plane) {
  const int samples = p.separatePlanes ? 1 : p.samples;
  // Rounded up to whole bytes: 3 pixels of one 4-bit sample are 12 bits, so 2 bytes.
  const qint64 rowBytes = (qint64(w) * samples * p.bits + 7) / 8;
  std::vector<unsigned char> out(size_t(rowBytes * h), 0);
  for (int y = 0; y < h; ++y) {
    unsigned char* row = out.data() + y * rowBytes;
    for (int x = 0; x < w; ++x) {
      for (int s = 0; s < samples; ++s) {
        // With a page 20 wide and tiles of 16, the second tile starts at 16 and its pixels from
        // the fifth on all repeat column 19.
        const int px = std::min(x0 + x, p.width - 1), py = std::min(y0 + y, p.height - 1);
        const unsigned v = p.sample(px, py, p.separatePlanes ? plane : s);
        const qint64 index = qint64(x) * samples + s;
        if (p.bits == 16) {
          const std::uint16_t word = std::uint16_t(v);
          std::memcpy(row + 2 * index, &word, 2);
        } else if (p.bits == 8) {
          row[index] = static_cast<unsigned char>(v);
        } else {
          const qint64 bit = index * p.bits;
          // Or-ing relies on the buffer starting at zero. At 4 bits the sample with index 1 starts
          // at bit 4 and is shifted by 8 - 4 - 4 = 0, into the low half of byte 0; index 0 is
          // shifted by 4, into the high half.
          row[bit / 8] |=
              static_cast<unsigned char>((v & ((1u << p.bits) - 1)) << (8 - p.bits - bit % 8));
        }
      }
    }
  }
  return out;
}

// Sets every field before the first tile or strip, because libtiff fixes the layout once data is
// written. The compression comes before the JPEG settings, which exist only once that codec is
// chosen.
bool writePage(TIFF* tif, const Page& p) {
  const bool jpegColour = p.compression == COMPRESSION_JPEG && p.samples >= 3;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(p.width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(p.height));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, p.bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, p.samples);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG,
               p.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, p.compression);
  int photometric = p.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  if (p.palette) photometric = PHOTOMETRIC_PALETTE;
  if (p.compression == COMPRESSION_CCITTFAX4) photometric = PHOTOMETRIC_MINISWHITE;
  if (jpegColour && p.ycbcr) photometric = PHOTOMETRIC_YCBCR;
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  // Lets the caller pass RGB rows while the file stores YCbCr; libtiff converts them.
  if (jpegColour && p.ycbcr) TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  if (p.compression == COMPRESSION_JPEG) TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 90);
  if (p.samples == 2 || p.samples == 4) {
    const std::uint16_t kind[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, kind);
  }
  if (p.palette) {
    // libtiff reads 2^bits entries from each of the three arrays, so their length follows the
    // depth. The colours run from red to white: at 4 bits entry 5 has green and blue 5 * 65535 /
    // 15 = 21845.
    std::vector<std::uint16_t> r(size_t(1) << p.bits), g(r.size()), b(r.size());
    for (size_t i = 0; i < r.size(); ++i) {
      const auto level = std::uint16_t(i * 65535 / (r.size() - 1));
      r[i] = 65535;
      g[i] = b[i] = level;
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
  }
  TIFFSetField(tif, TIFFTAG_ORIENTATION, p.orientation);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, 150.0f);
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, 150.0f);
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
  const int planes = p.separatePlanes ? p.samples : 1;
  if (p.tileWidth > 0) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, std::uint32_t(p.tileWidth));
    TIFFSetField(tif, TIFFTAG_TILELENGTH, std::uint32_t(p.tileLength));
    for (int plane = 0; plane < planes; ++plane) {
      for (int y = 0; y < p.height; y += p.tileLength) {
        for (int x = 0; x < p.width; x += p.tileWidth) {
          std::vector<unsigned char> tile = packed(p, x, y, p.tileWidth, p.tileLength, plane);
          if (TIFFWriteTile(tif, tile.data(), std::uint32_t(x), std::uint32_t(y), 0,
                            std::uint16_t(plane)) < 0)
            return false;
        }
      }
    }
  } else {
    // The JPEG codec wants strips of whole block rows, which are 16 lines high where chroma is
    // halved vertically. A page 40 high gives strips of 16, 16 and 8 rows.
    constexpr int kRows = 16;
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kRows);
    for (int plane = 0; plane < planes; ++plane) {
      for (int y = 0; y < p.height; y += kRows) {
        const int rows = std::min(kRows, p.height - y);
        std::vector<unsigned char> strip = packed(p, 0, y, p.width, rows, plane);
        // With separate planes the strips of one plane follow those of the one before: at 3 strips
        // a plane, row 16 of plane 1 is strip 4.
        const tstrip_t index = TIFFComputeStrip(tif, std::uint32_t(y), std::uint16_t(plane));
        if (TIFFWriteEncodedStrip(tif, index, strip.data(), tmsize_t(strip.size())) < 0)
          return false;
      }
    }
  }
  // Ends this page and leaves the handle with a fresh directory for the next.
  return TIFFWriteDirectory(tif) != 0;
}

// libtiff writes tiles only of sides in sixteens, as the format asks; other
// writers make others, which libtiff reads. Such a page (uncompressed, no
// colour map) is put together here: its tiles and its directory after the
// file's end, the directory linked from the file's last one.
bool needsOwnWriter(const Page& p) {
  return p.tileWidth > 0 && (p.tileWidth % 16 != 0 || p.tileLength % 16 != 0);
}

// Overwrites bytes that must already be there; callers append zeros first and then fill them in.
void put16(QByteArray& b, qint64 at, unsigned v) {
  b[at] = char(v & 0xff);
  b[at + 1] = char((v >> 8) & 0xff);
}

void put32(QByteArray& b, qint64 at, quint32 v) {
  put16(b, at, v & 0xffff);
  put16(b, at + 2, v >> 16);
}

quint32 get32(const QByteArray& b, qint64 at) {
  // Without the casts to uchar, a byte of 0x80 or more could be sign-extended and spoil the higher
  // bytes.
  return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 | quint32(uchar(b[at + 2])) << 16 |
         quint32(uchar(b[at + 3])) << 24;
}

// Works on finished bytes, so no libtiff handle may be open on them. The tiles go in first, since
// the directory needs their offsets, then the long values, then the directory, and the link to it
// last.
bool appendOwnTiledPage(QByteArray& file, const Page& p) {
  if (p.compression != COMPRESSION_NONE || p.palette || p.bits % 8 != 0) return false;
  if (file.isEmpty()) file = QByteArray("II*\0\0\0\0\0", 8);
  if (!file.startsWith("II*")) return false;
  // The offset of the last directory's link to the next.
  qint64 link = 4;
  // A directory is a 2-byte count, 12 bytes an entry and a 4-byte link: one at 8 with 10 entries
  // has its link at 8 + 2 + 120 = 130. In a new file the link at 4 is zero and the walk ends at
  // once.
  for (quint32 ifd = get32(file, link); ifd != 0; ifd = get32(file, link))
    link = ifd + 2 + 12 * qint64(uchar(file[ifd]) | uchar(file[ifd + 1]) << 8);
  const int planes = p.separatePlanes ? p.samples : 1;
  std::vector<quint32> offsets, counts;
  for (int plane = 0; plane < planes; ++plane) {
    for (int y = 0; y < p.height; y += p.tileLength) {
      for (int x = 0; x < p.width; x += p.tileWidth) {
        const std::vector<unsigned char> tile = packed(p, x, y, p.tileWidth, p.tileLength, plane);
        if (file.size() % 2) file.append('\0');
        offsets.push_back(quint32(file.size()));
        counts.push_back(quint32(tile.size()));
        file.append(reinterpret_cast<const char*>(tile.data()), qsizetype(tile.size()));
      }
    }
  }
  // Values too long for an entry, then the entries (type 3 SHORT, 4 LONG, 5 RATIONAL).
  struct Entry {
    unsigned tag, type;
    std::vector<quint32> values;
  };
  const std::vector<quint32> bits(size_t(p.samples), quint32(p.bits));
  // Kept in ascending order of tag, as TIFF requires; 338, added below, is still the highest.
  std::vector<Entry> entries = {
      {254, 4, {FILETYPE_PAGE}},
      {256, 4, {quint32(p.width)}},
      {257, 4, {quint32(p.height)}},
      {258, 3, bits},
      {259, 3, {COMPRESSION_NONE}},
      {262, 3, {quint32(p.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK)}},
      {274, 3, {quint32(p.orientation)}},
      {277, 3, {quint32(p.samples)}},
      {282, 5, {150, 1}},
      {283, 5, {150, 1}},
      {284, 3, {quint32(p.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG)}},
      {296, 3, {RESUNIT_INCH}},
      {322, 4, {quint32(p.tileWidth)}},
      {323, 4, {quint32(p.tileLength)}},
      {324, 4, offsets},
      {325, 4, counts},
  };
  if (p.samples == 2 || p.samples == 4) entries.push_back({338, 3, {EXTRASAMPLE_UNASSALPHA}});
  // Zero marks a value held in its entry; no real offset is 0, as the header is there.
  std::vector<quint32> placed(entries.size(), 0);
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const qint64 bytes = (e.type == 3 ? 2 : 4) * qint64(e.values.size());
    // Bit depths of two samples take 4 bytes and stay in the entry; those of three take 6 and are
    // placed outside.
    if (bytes <= 4) continue;
    if (file.size() % 2) file.append('\0');
    placed[i] = quint32(file.size());
    for (const quint32 v : e.values) {
      const qint64 at = file.size();
      file.append(QByteArray(e.type == 3 ? 2 : 4, '\0'));
      if (e.type == 3) {
        put16(file, at, v);
      } else {
        put32(file, at, v);
      }
    }
  }
  if (file.size() % 2) file.append('\0');
  const qint64 ifd = file.size();
  // The zeros also leave the link to a next directory empty, which ends the chain here.
  file.append(QByteArray(2 + 12 * qsizetype(entries.size()) + 4, '\0'));
  put16(file, ifd, unsigned(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const qint64 at = ifd + 2 + 12 * qint64(i);
    put16(file, at, e.tag);
    put16(file, at + 2, e.type);
    // A RATIONAL is two numbers but counts as one value.
    put32(file, at + 4, quint32(e.type == 5 ? e.values.size() / 2 : e.values.size()));
    if (placed[i] != 0) {
      put32(file, at + 8, placed[i]);
    } else if (e.type == 3) {
      for (size_t k = 0; k < e.values.size(); ++k) put16(file, at + 8 + 2 * qint64(k), e.values[k]);
    } else {
      put32(file, at + 8, e.values[0]);
    }
  }
  put32(file, link, quint32(ifd));
  return true;
}

struct JpegFailure {
  // Must stay the first member: failJpeg casts the pointer to it back to the whole struct.
  jpeg_error_mgr manager;
  std::jmp_buf back;
};

// libjpeg does not expect error_exit to return, and its default ends the process; this jumps back
// to the setjmp in colourJpegOfScans instead.
void failJpeg(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->back, 1);
}

}  // namespace

QByteArray tiffOf(const std::vector<Page>& pages) {
  MemoryFile file;
  TIFF* tif = nullptr;
  bool ok = true;
  for (const Page& p : pages) {
    if (!ok) break;
    if (needsOwnWriter(p)) {
      // Closing completes the file, so that the walk over its directories finds every page written
      // so far.
      if (tif != nullptr) TIFFClose(tif);
      tif = nullptr;
      ok = appendOwnTiledPage(file.bytes, p);
      continue;
    }
    if (tif == nullptr) {
      // After a page of our own, libtiff adds its pages to the file's end.
      file.at = 0;
      tif = TIFFClientOpen("test", file.bytes.isEmpty() ? "w" : "a", &file, readMemory,
                           writeMemory, seekMemory, closeMemory, sizeOfMemory, noMap, noUnmap);
      if (tif == nullptr) return {};
    }
    ok = writePage(tif, p);
  }
  // Must come before the bytes are returned, and also runs after a failed page, while the
  // MemoryFile still exists.
  if (tif != nullptr) TIFFClose(tif);
  return ok ? file.bytes : QByteArray();
}

// Gives a value from 0 to the largest the depth holds, mixing hard stripes with a gradient along
// diagonals. At 8 bits, (10, 5) of sample 1 has 15 % 7 = 1, so a stripe: (3 + 1 + 1) % 4 = 1,
// giving 255 / 3 = 85.
unsigned pattern(int x, int y, int s, int bits) {
  const unsigned most = bits >= 16 ? 65535u : (1u << bits) - 1;
  const unsigned stripes = ((x / 3 + y / 5 + s) % 4) * most / 3;
  const unsigned gradient = unsigned((x * 7 + y * 3 + s * 50) % 256) * most / 255;
  return (x + y) % 7 < 3 ? stripes : gradient;
}

QByteArray colourJpegOfScans(int scans, int w, int h) {
  // Two scans are fixed and each chroma component has 63 AC coefficients to share out, so 2 + 2 *
  // 63 = 128 is the most.
  if (scans < 3 || scans > 128) return {};
  std::vector<jpeg_scan_info> script;
  script.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});   // every DC
  script.push_back({1, {0, 0, 0, 0}, 1, 63, 0, 0});  // the luminance's AC
  // The two counts add up to scans - 2: 100 gives 49 and 49, 3 gives 1 and 0. Each component's
  // bands run on without gaps from 1 to 63; with 49 bands the fourth covers 4 to 5.
  const int bands[2] = {(scans - 1) / 2, (scans - 2) / 2};
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < bands[c]; ++i)
      script.push_back({1, {c + 1, 0, 0, 0}, 1 + i * 63 / bands[c], (i + 1) * 63 / bands[c], 0, 0});
  }
  std::vector<unsigned char> rgb(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int s = 0; s < 3; ++s)
        rgb[(size_t(y) * w + x) * 3 + s] = (unsigned char)pattern(x, y, s, 8);
  jpeg_compress_struct info{};
  JpegFailure failure{};
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // The error handler and the jump target must be in place before jpeg_create_compress, which can
  // already fail.
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = failJpeg;
  if (setjmp(failure.back) != 0) {
    jpeg_destroy_compress(&info);
    std::free(out);
    return {};
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = JDIMENSION(w);
  info.image_height = JDIMENSION(h);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);  // YCbCr, luminance sampled 2 x 2
  jpeg_set_quality(&info, 75, TRUE);
  // Set after jpeg_set_defaults, which clears any script. libjpeg keeps only the pointer, so the
  // vector has to live until the file is finished.
  info.scan_info = script.data();
  info.num_scans = int(script.size());
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = rgb.data() + size_t(info.next_scanline) * w * 3;
    jpeg_write_scanlines(&info, &row, 1);
  }
  // Only now are the last bytes written and the final buffer and size stored in out and size.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // Copies the bytes, so libjpeg's buffer can be freed next.
  const QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
  std::free(out);
  return bytes;
}

}  // namespace testtiff
