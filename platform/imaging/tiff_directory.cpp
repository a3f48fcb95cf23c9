#include "platform/imaging/tiff_directory.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "platform/imaging/tiff_jpeg_strips.h"

namespace imaging {

namespace {

constexpr std::int64_t kMaxDirectories = 100'000;
constexpr std::uint64_t kMaxStrips = 1u << 24;

int typeSize(unsigned type) {
  switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
      return 1;
    case 3:
    case 8:
      return 2;
    case 4:
    case 9:
    case 11:
    case 13:
      return 4;
    case 5:
    case 10:
    case 12:
    case 16:
    case 17:
    case 18:
      return 8;
    default:
      return 0;
  }
}

struct Entry {
  unsigned tag = 0;
  unsigned type = 0;
  std::uint64_t count = 0;
  std::int64_t valueAt = 0;  // where the values are: inline or at the offset
};

class Reader {
 public:
  Reader(const ByteSource& s, const TiffChain& c) : s_(s), c_(c) {}

  bool entryCount(std::int64_t at, std::uint64_t& n) const {
    if (c_.bigTiff) return s_.u64(at, c_.bigEndian, n);
    unsigned v = 0;
    if (!s_.u16(at, c_.bigEndian, v)) return false;
    n = v;
    return true;
  }
  int countSize() const { return c_.bigTiff ? 8 : 2; }
  int entrySize() const { return c_.bigTiff ? 20 : 12; }
  int offsetSize() const { return c_.bigTiff ? 8 : 4; }

  bool offset(std::int64_t at, std::uint64_t& v) const {
    if (c_.bigTiff) return s_.u64(at, c_.bigEndian, v);
    std::uint32_t w = 0;
    if (!s_.u32(at, c_.bigEndian, w)) return false;
    v = w;
    return true;
  }

  bool entry(std::int64_t at, Entry& e) const {
    unsigned tag = 0, type = 0;
    if (!s_.u16(at, c_.bigEndian, tag) || !s_.u16(at + 2, c_.bigEndian, type)) return false;
    std::uint64_t count = 0;
    if (c_.bigTiff) {
      if (!s_.u64(at + 4, c_.bigEndian, count)) return false;
    } else {
      std::uint32_t c32 = 0;
      if (!s_.u32(at + 4, c_.bigEndian, c32)) return false;
      count = c32;
    }
    e = {tag, type, count, at + (c_.bigTiff ? 12 : 8)};
    const int size = typeSize(type);
    if (size == 0 || count > (1ull << 40)) return true;  // unknown: never read
    if (count * std::uint64_t(size) > std::uint64_t(offsetSize())) {
      std::uint64_t where = 0;
      if (!offset(e.valueAt, where)) return false;
      e.valueAt = std::int64_t(where);
    }
    return true;
  }

  // Value i of an integer entry.
  bool value(const Entry& e, std::uint64_t i, std::uint64_t& v) const {
    const int size = typeSize(e.type);
    if (i >= e.count) return false;
    const std::int64_t at = e.valueAt + std::int64_t(i) * size;
    switch (size) {
      case 1: {
        unsigned b = 0;
        if (!s_.u8(at, b)) return false;
        v = b;
        return true;
      }
      case 2: {
        unsigned w = 0;
        if (!s_.u16(at, c_.bigEndian, w)) return false;
        v = w;
        return true;
      }
      case 4: {
        std::uint32_t w = 0;
        if (!s_.u32(at, c_.bigEndian, w)) return false;
        v = w;
        return true;
      }
      case 8:
        return s_.u64(at, c_.bigEndian, v);
      default:
        return false;
    }
  }

  // All values of an integer entry at once.
  bool values(const Entry& e, std::vector<std::uint64_t>& out) const {
    const int size = typeSize(e.type);
    if (size == 0 || size > 8 || e.type == 5 || e.type == 10 || e.count > kMaxStrips) return false;
    // Values the file cannot hold are never allocated: a few bytes may claim
    // millions of them.
    const std::int64_t bytes = std::int64_t(e.count) * size;
    if (e.valueAt < 0 || e.valueAt > s_.size() || bytes > s_.size() - e.valueAt) return false;
    std::vector<unsigned char> raw(static_cast<size_t>(bytes));
    if (!s_.read(e.valueAt, raw.data(), std::int64_t(raw.size()))) return false;
    out.resize(size_t(e.count));
    for (size_t i = 0; i < out.size(); ++i) {
      std::uint64_t v = 0;
      for (int b = 0; b < size; ++b) {
        v = (v << 8) | raw[i * size + size_t(c_.bigEndian ? b : size - 1 - b)];
      }
      out[i] = v;
    }
    return true;
  }

  bool rational(const Entry& e, double& v) const {
    if (e.type != 5 || e.count < 1) return false;
    std::uint32_t num = 0, den = 0;
    if (!s_.u32(e.valueAt, c_.bigEndian, num) || !s_.u32(e.valueAt + 4, c_.bigEndian, den)) {
      return false;
    }
    if (den == 0) return false;
    v = double(num) / double(den);
    return true;
  }

 private:
  const ByteSource& s_;
  const TiffChain& c_;
};

}  // namespace

bool readTiffChain(const ByteSource& source, TiffChain& chain) {
  chain = TiffChain();
  unsigned char head[4];
  if (!source.read(0, head, 4)) return false;
  if (head[0] == 'I' && head[1] == 'I') {
    chain.bigEndian = false;
  } else if (head[0] == 'M' && head[1] == 'M') {
    chain.bigEndian = true;
  } else {
    return false;
  }
  unsigned magic = 0;
  source.u16(2, chain.bigEndian, magic);
  if (magic != 42 && magic != 43) return false;
  chain.bigTiff = magic == 43;
  const Reader reader(source, chain);
  std::int64_t linkAt = chain.bigTiff ? 8 : 4;
  std::set<std::int64_t> seen;
  // A link that loops or leaves the file ends the chain there, as readers
  // take it; such a chain is not complete and takes no appended page.
  chain.complete = false;
  for (;;) {
    std::uint64_t next = 0;
    if (!reader.offset(linkAt, next)) break;
    if (next == 0) {
      chain.complete = true;
      break;
    }
    std::uint64_t entries = 0;
    if (next >= std::uint64_t(source.size())) {
      chain.cutShort = true;
      break;
    }
    if (!seen.insert(std::int64_t(next)).second || std::int64_t(seen.size()) > kMaxDirectories ||
        !reader.entryCount(std::int64_t(next), entries) || entries == 0 || entries > 100'000) {
      break;
    }
    // A directory whose entries run past the end was cut off with the file.
    const std::int64_t end = std::int64_t(next) + reader.countSize() +
                             std::int64_t(entries) * reader.entrySize() + reader.offsetSize();
    if (end > source.size()) {
      chain.cutShort = true;
      break;
    }
    chain.directories.push_back(std::int64_t(next));
    linkAt = std::int64_t(next) + reader.countSize() + std::int64_t(entries) * reader.entrySize();
  }
  chain.lastLinkAt = linkAt;
  return true;
}

namespace {

// a * b, or a value past any limit when that does not fit.
std::uint64_t saturatedProduct(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t kHuge = std::uint64_t(1) << 62;
  if (a != 0 && b > kHuge / a) return kHuge;
  return std::min(a * b, kHuge);
}

// The strips or tiles of a page, as the decoder takes them from its tables:
// for tiles as many as the page has (libtiff reads no more of a longer
// table; a shorter one lacks tiles). Each inside the file; uncompressed ones
// holding their rows; JPEG ones walked as JPEG files.
void checkPieces(const ByteSource& source, const Entry& tables, std::vector<std::uint64_t> where,
                 std::vector<std::uint64_t> length, TiffPage& page) {
  std::uint64_t pieceBytes = 0;  // what one uncompressed tile holds
  if (page.tiled) {
    const std::uint64_t planes = page.planar == 2 ? page.samplesPerPixel : 1;
    const std::uint64_t across = (std::uint64_t(page.width) + page.tileWidth - 1) / page.tileWidth;
    const std::uint64_t down = (std::uint64_t(page.height) + page.tileLength - 1) / page.tileLength;
    const std::uint64_t tiles = saturatedProduct(saturatedProduct(across, down), planes);
    if (where.size() < tiles || length.size() < tiles) {
      page.dataFits = false;
      return;
    }
    where.resize(size_t(tiles));
    length.resize(size_t(tiles));
    const std::uint64_t bits = page.bitsPerSample * (planes == 1 ? page.samplesPerPixel : 1);
    pieceBytes = saturatedProduct(saturatedProduct(page.tileWidth, bits) / 8, page.tileLength);
  } else if (where.size() != length.size()) {
    if (page.compression == 1) page.dataFits = false;
    if (page.compression == 7) page.jpegRefused = true;
    return;
  }
  // Every piece inside the file: one past its end means a cut file.
  std::uint64_t total = 0;
  for (size_t i = 0; i < where.size(); ++i) {
    if (where[i] > std::uint64_t(source.size()) ||
        length[i] > std::uint64_t(source.size()) - where[i]) {
      page.dataFits = false;
      return;
    }
    total += length[i];
    if (page.tiled && page.compression == 1 && length[i] < pieceBytes) page.dataFits = false;
  }
  if (page.compression == 7) {
    const TiffJpegStrips jpeg = checkJpegStrips(source, where, length);
    page.jpegRefused = jpeg.refused;
    if (jpeg.dataShort) page.dataFits = false;
    // The tables, as much of them as the file holds.
    std::int64_t tableBytes = 0;
    if (typeSize(tables.type) == 1 && tables.valueAt >= 0 && tables.valueAt < source.size())
      tableBytes =
          std::min<std::int64_t>(std::int64_t(std::min<std::uint64_t>(tables.count, 1ull << 40)),
                                 source.size() - tables.valueAt);
    page.jpegBytes = jpeg.peakBytes + 2 * tableBytes;
  }
  if (page.compression == 1 && !page.tiled) {
    // Uncompressed strips: their bytes must hold every row.
    const std::uint64_t rowBytes =
        (std::uint64_t(page.width) * page.bitsPerSample * page.samplesPerPixel + 7) / 8;
    const std::uint64_t strips =
        (std::uint64_t(page.height) + page.rowsPerStrip - 1) / page.rowsPerStrip;
    if (where.size() < strips || total < rowBytes * std::uint64_t(page.height)) {
      page.dataFits = false;
    }
  }
}

}  // namespace

bool readTiffPage(const ByteSource& source, const TiffChain& chain, int index, TiffPage& page) {
  if (index < 0 || index >= int(chain.directories.size())) return false;
  page = TiffPage();
  const Reader reader(source, chain);
  const std::int64_t at = chain.directories[size_t(index)];
  std::uint64_t entries = 0;
  if (!reader.entryCount(at, entries)) return false;
  Entry offsets, counts, tables;
  std::uint64_t rowsPerStrip = ~0ull;
  double resolution = 0;
  unsigned unit = 2;
  std::set<unsigned> tags;
  // libtiff sets the fields in the directory's order: rows per strip stand
  // for a tile's sides (the image's width so far) until a tile side is given.
  bool tileSideGiven = false;
  const auto tileSide = [&](const Entry& e, std::uint64_t& side) {
    std::uint64_t v = 0;
    side = reader.value(e, 0, v) ? std::min<std::uint64_t>(v, 0xffffffffu) : 0;
    if (side == 0) page.tilesRefused = true;  // no tile at all: libtiff reads no page
    page.tiled = true;
    tileSideGiven = true;
  };
  for (std::uint64_t i = 0; i < entries; ++i) {
    Entry e;
    // An entry that cannot be read is passed over, as readers do.
    if (!reader.entry(at + reader.countSize() + std::int64_t(i) * reader.entrySize(), e)) {
      continue;
    }
    if (!tags.insert(e.tag).second) page.tagTwice = true;
    std::uint64_t v = 0;
    switch (e.tag) {
      case 256:
        if (reader.value(e, 0, v))
          page.width = std::int64_t(std::min<std::uint64_t>(v, 1ull << 40));
        break;
      case 257:
        if (reader.value(e, 0, v))
          page.height = std::int64_t(std::min<std::uint64_t>(v, 1ull << 40));
        break;
      case 258:
        if (reader.value(e, 0, v)) page.bitsPerSample = unsigned(std::min<std::uint64_t>(v, 64));
        break;
      case 259:
        if (reader.value(e, 0, v)) page.compression = unsigned(v);
        break;
      case 262:
        if (reader.value(e, 0, v)) page.photometric = unsigned(v);
        break;
      // libtiff keeps one table for strips and tiles: the one given last.
      case 273:
      case 324:
        offsets = e;
        break;
      case 274:
        if (reader.value(e, 0, v)) page.orientation = unsigned(std::min<std::uint64_t>(v, 9));
        break;
      case 277:
        if (reader.value(e, 0, v)) page.samplesPerPixel = unsigned(std::min<std::uint64_t>(v, 16));
        break;
      case 278:
        if (reader.value(e, 0, v) && v > 0) {
          rowsPerStrip = v;
          if (!tileSideGiven) {
            page.tileWidth = std::uint64_t(page.width);
            page.tileLength = std::min<std::uint64_t>(v, 0xffffffffu);
          }
        }
        break;
      case 279:
      case 325:
        counts = e;
        break;
      case 282:
        reader.rational(e, resolution);
        break;
      case 284:
        if (reader.value(e, 0, v)) page.planar = unsigned(std::min<std::uint64_t>(v, 3));
        break;
      case 296:
        if (reader.value(e, 0, v)) unit = unsigned(v);
        break;
      case 320:
        page.palette = true;
        break;
      case 322:
        tileSide(e, page.tileWidth);
        break;
      case 323:
        tileSide(e, page.tileLength);
        break;
      case 347:
        tables = e;
        break;
      default:
        break;
    }
  }
  if (resolution > 0 && resolution < 1e6) {
    page.xResolution = int(std::lround(unit == 3 ? resolution * 2.54 : resolution));
  }
  if (page.height > 0) {
    page.rowsPerStrip = std::min<std::uint64_t>(rowsPerStrip, std::uint64_t(page.height));
  }
  if (page.tiled) {
    // A side libtiff was never given (no rows per strip before it), and
    // tile rows that end inside a byte, which the tile reader does not
    // place.
    const std::uint64_t bits =
        page.bitsPerSample * (page.planar == 2 ? 1 : std::uint64_t(page.samplesPerPixel));
    if (page.tileWidth == 0 || page.tileLength == 0 || page.tileWidth * bits % 8 != 0)
      page.tilesRefused = true;
    if (page.tilesRefused) return true;
  }
  if (page.width <= 0 || page.height <= 0) return true;
  std::vector<std::uint64_t> where, length;
  if (!reader.values(offsets, where) || !reader.values(counts, length)) {
    // Other compressed pages without a readable table are left to the
    // decoder; JPEG strips cannot be bounded unseen.
    if (page.compression == 1) page.dataFits = false;
    if (page.compression == 7) page.jpegRefused = true;
    return true;
  }
  checkPieces(source, tables, std::move(where), std::move(length), page);
  return true;
}

ByteSource tiffPageSource(const ByteSource& file, const TiffChain& chain, int index) {
  const int kept = chain.bigTiff ? 8 : 4;  // byte order, version (and BigTIFF's offset size)
  std::string header(size_t(kept), '\0');
  file.read(0, header.data(), kept);
  const std::uint64_t at = std::uint64_t(chain.directories.at(size_t(index)));
  const int bytes = chain.bigTiff ? 8 : 4;
  for (int i = 0; i < bytes; ++i) {
    const int shift = 8 * (chain.bigEndian ? bytes - 1 - i : i);
    header.push_back(char((at >> shift) & 0xff));
  }
  const std::int64_t rest = kept + bytes;
  const auto length = std::int64_t(header.size());
  return ByteSource(file, {{0, length, true}, {rest, file.size() - rest, false}},
                    std::move(header));
}

}  // namespace imaging
