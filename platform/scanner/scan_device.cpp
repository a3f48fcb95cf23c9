#include "platform/scanner/scan_device.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <chrono>
#include <vector>

#include "platform/scanner/backend_threads.h"
#include "platform/scanner/kept_signals.h"
#include "platform/scanner/sane_lock.h"
#include "platform/scanner/scan_devices.h"

namespace scanner {
namespace {

ScanResult fromSane(SANE_Status status) {
  ScanResult r;
  r.text = QString::fromUtf8(sane_strstatus(status));
  switch (status) {
    case SANE_STATUS_GOOD:
      r.status = ScanStatus::Ok;
      break;
    case SANE_STATUS_CANCELLED:
      r.status = ScanStatus::Cancelled;
      break;
    case SANE_STATUS_DEVICE_BUSY:
      r.status = ScanStatus::Busy;
      break;
    case SANE_STATUS_NO_MEM:
      r.status = ScanStatus::NoMemory;
      break;
    case SANE_STATUS_NO_DOCS:
      r.status = ScanStatus::NoDocs;
      break;
    default:
      r.status = ScanStatus::Failed;
      break;
  }
  return r;
}

ScanResult own(ScanStatus status, const QString& text) { return {status, text}; }

// What a pipe holds: a reader can have written its frame's last byte only
// once no more than this is left unread.
constexpr long long kNearEndBytes = 64 * 1024;

bool isFeederName(const QString& s) {
  return s.contains("feeder", Qt::CaseInsensitive) || s.contains("ADF", Qt::CaseSensitive);
}
bool isDuplexName(const QString& s) { return s.contains("duplex", Qt::CaseInsensitive); }

}  // namespace

struct ScanDevice::Impl {
  SANE_Handle handle = nullptr;
  bool scanning = false;
  // A page we stopped reading ourselves (too large, or cancelled near its
  // end): its rest is read and dropped before the scan is cancelled, so the
  // backend's reader ends on its own instead of being cancelled wherever it
  // happens to be.
  bool unread = false;
  bool feeder = false;
  bool threshold = false;  // black and white made from grey here
  int dpi = 0;
  long long maxPixels = 150'000'000;
  // The frame's reader thread, let end on its own before the read that
  // returns the frame's last byte (backend_threads.h); the program's own
  // threads started meanwhile are not the backend's and are not waited
  // for. A backend whose threads outlive a frame is not waited for again
  // until the device is opened anew.
  BackendThreads reader;
  bool waitForReader = true;
  // Bytes the backend still owes for the frame; -1 while its length is
  // unknown (a hand scanner).
  long long owed = -1;

  // Each start and read keeps the termination signals itself: a page can
  // take long, and the program's handlers are to hold between its reads.
  SANE_Status start() {
    owed = -1;
    const KeptSignals kept;
    return reader.start([this] { return sane_start(handle); });
  }

  // One sane_read. Backends built on SANE's thread helper end the pass, and
  // cancel their reader, inside the read that returns the frame's last byte.
  // So reads stop one byte short of a known end, and the read of that byte
  // first lets the reader end on its own.
  SANE_Status readSome(SANE_Byte* data, SANE_Int max, SANE_Int& got) {
    if (owed > 1) {
      max = SANE_Int(std::min<long long>(max, owed - 1));
    } else if (owed >= 0 && waitForReader && reader.any() &&
               !reader.waitEnded(std::chrono::seconds(5))) {
      waitForReader = false;
    }
    got = 0;
    const KeptSignals kept;
    const SANE_Status st = sane_read(handle, data, max, &got);
    if (owed >= 0 && got > 0) owed = std::max(0LL, owed - got);
    return st;
  }

  // Before SANE's cancel: a frame given up early still has its reader
  // writing, which is let write its frame and end (backend_threads.h).
  void letReadersEnd() {
    if (waitForReader && reader.any() && !reader.drainUntilEnded(std::chrono::seconds(5)))
      waitForReader = false;
  }

  // After the scan's end the frame's reader threads are waited for, so the
  // termination signals are put back after the last change one of them can
  // make (kept_signals.h). Backends built on SANE's thread helper have
  // joined theirs by then.
  void awaitReaders() {
    if (waitForReader && reader.any() && !reader.waitEnded(std::chrono::seconds(2)))
      waitForReader = false;
  }

  // Options are looked up by name every time: setting one may reload the
  // others (SANE_INFO_RELOAD_OPTIONS), changing their numbers and ranges.
  int find(const char* name, const SANE_Option_Descriptor** out) const {
    SANE_Int count = 0;
    if (sane_control_option(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) !=
        SANE_STATUS_GOOD) {
      return -1;
    }
    for (int i = 1; i < count; ++i) {
      const SANE_Option_Descriptor* o = sane_get_option_descriptor(handle, i);
      if (o && o->name && std::strcmp(o->name, name) == 0) {
        if (!SANE_OPTION_IS_ACTIVE(o->cap) || !SANE_OPTION_IS_SETTABLE(o->cap)) return -1;
        *out = o;
        return i;
      }
    }
    return -1;
  }

  QStringList choices(const char* name) const {
    const SANE_Option_Descriptor* o = nullptr;
    QStringList list;
    if (find(name, &o) < 0 || o->type != SANE_TYPE_STRING ||
        o->constraint_type != SANE_CONSTRAINT_STRING_LIST) {
      return list;
    }
    for (const SANE_String_Const* s = o->constraint.string_list; *s; ++s)
      list << QString::fromUtf8(*s);
    return list;
  }

  bool setString(const char* name, const QString& value) {
    const SANE_Option_Descriptor* o = nullptr;
    const int n = find(name, &o);
    if (n < 0 || o->type != SANE_TYPE_STRING || o->size <= 0) return false;
    std::vector<char> buffer(size_t(o->size), '\0');
    const QByteArray v = value.toUtf8();
    if (v.size() >= o->size) return false;
    std::memcpy(buffer.data(), v.constData(), size_t(v.size()));
    SANE_Int info = 0;
    return sane_control_option(handle, n, SANE_ACTION_SET_VALUE, buffer.data(), &info) ==
           SANE_STATUS_GOOD;
  }

  // Numbers: INT or FIXED, the value moved to the nearest one allowed.
  bool setNumber(const char* name, double value) {
    const SANE_Option_Descriptor* o = nullptr;
    const int n = find(name, &o);
    if (n < 0 || (o->type != SANE_TYPE_INT && o->type != SANE_TYPE_FIXED) ||
        o->size != sizeof(SANE_Word)) {
      return false;
    }
    const bool fixed = o->type == SANE_TYPE_FIXED;
    auto toDouble = [fixed](SANE_Word w) { return fixed ? SANE_UNFIX(w) : double(w); };
    if (o->constraint_type == SANE_CONSTRAINT_RANGE) {
      const SANE_Range* r = o->constraint.range;
      const double lo = toDouble(r->min), hi = toDouble(r->max), q = toDouble(r->quant);
      value = std::clamp(value, lo, hi);
      if (q > 0) value = std::min(hi, lo + std::round((value - lo) / q) * q);
    } else if (o->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
      const SANE_Word* list = o->constraint.word_list;
      double best = value, bestDistance = -1;
      for (int i = 1; i <= list[0]; ++i) {
        const double d = std::abs(toDouble(list[i]) - value);
        if (bestDistance < 0 || d < bestDistance) {
          best = toDouble(list[i]);
          bestDistance = d;
        }
      }
      value = best;
    }
    SANE_Word w = fixed ? SANE_FIX(value) : SANE_Word(std::lround(value));
    SANE_Int info = 0;
    return sane_control_option(handle, n, SANE_ACTION_SET_VALUE, &w, &info) == SANE_STATUS_GOOD;
  }

  bool getNumber(const char* name, double& value) const {
    const SANE_Option_Descriptor* o = nullptr;
    SANE_Int count = 0;
    if (sane_control_option(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) !=
        SANE_STATUS_GOOD) {
      return false;
    }
    for (int i = 1; i < count; ++i) {
      o = sane_get_option_descriptor(handle, i);
      if (!o || !o->name || std::strcmp(o->name, name) != 0) continue;
      if ((o->type != SANE_TYPE_INT && o->type != SANE_TYPE_FIXED) ||
          o->size != sizeof(SANE_Word)) {
        return false;
      }
      SANE_Word w = 0;
      if (sane_control_option(handle, i, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD) {
        return false;
      }
      value = o->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w);
      return true;
    }
    return false;
  }

  bool geometryInMm() const {
    const SANE_Option_Descriptor* o = nullptr;
    return find(SANE_NAME_SCAN_TL_X, &o) >= 0 && o->unit == SANE_UNIT_MM;
  }

  void chooseSource(bool wantFeeder, bool wantDuplex) {
    const QStringList sources = choices(SANE_NAME_SCAN_SOURCE);
    feeder = false;
    if (sources.isEmpty()) return;
    QString pick;
    if (wantFeeder || wantDuplex) {
      for (const QString& s : sources) {
        if (wantDuplex && isDuplexName(s)) {
          pick = s;
          break;
        }
      }
      if (pick.isEmpty() && wantFeeder) {
        for (const QString& s : sources) {
          if (isFeederName(s) && !isDuplexName(s)) {
            pick = s;
            break;
          }
        }
      }
    } else {
      for (const QString& s : sources) {
        if (!isFeederName(s) && !isDuplexName(s)) {
          pick = s;
          break;
        }
      }
    }
    if (!pick.isEmpty() && setString(SANE_NAME_SCAN_SOURCE, pick)) {
      feeder = isFeederName(pick) || isDuplexName(pick);
    }
  }

  void chooseMode(int pixelType, int bits) {
    threshold = false;
    if (pixelType < 0 && bits < 0) return;
    const QStringList modes = choices(SANE_NAME_SCAN_MODE);
    auto has = [&modes](const char* m) { return modes.contains(QString::fromLatin1(m)); };
    const bool blackWhite = pixelType == 0 || (pixelType < 0 && bits == 1);
    const bool colour = pixelType == 2 || (pixelType < 0 && bits >= 24);
    if (blackWhite) {
      if (has(SANE_VALUE_SCAN_MODE_LINEART) &&
          setString(SANE_NAME_SCAN_MODE, SANE_VALUE_SCAN_MODE_LINEART)) {
        return;
      }
      // No black-and-white mode: grey at one bit, else grey made black and
      // white after the scan.
      setString(SANE_NAME_SCAN_MODE, SANE_VALUE_SCAN_MODE_GRAY);
      double depth = 0;
      if (setNumber(SANE_NAME_BIT_DEPTH, 1) && getNumber(SANE_NAME_BIT_DEPTH, depth) &&
          depth == 1) {
        return;
      }
      setNumber(SANE_NAME_BIT_DEPTH, 8);
      threshold = true;
      return;
    }
    setString(SANE_NAME_SCAN_MODE, colour ? SANE_VALUE_SCAN_MODE_COLOR : SANE_VALUE_SCAN_MODE_GRAY);
    setNumber(SANE_NAME_BIT_DEPTH, 8);
  }

  void chooseGeometry(const ScanRequest& r) {
    if (!geometryInMm()) return;
    if (r.leftMm >= 0) setNumber(SANE_NAME_SCAN_TL_X, r.leftMm);
    if (r.topMm >= 0) setNumber(SANE_NAME_SCAN_TL_Y, r.topMm);
    double left = 0, top = 0;
    getNumber(SANE_NAME_SCAN_TL_X, left);
    getNumber(SANE_NAME_SCAN_TL_Y, top);
    if (r.widthMm >= 0) setNumber(SANE_NAME_SCAN_BR_X, left + r.widthMm);
    if (r.heightMm >= 0) setNumber(SANE_NAME_SCAN_BR_Y, top + r.heightMm);
  }

  ScanResult readFrame(RawFrame& frame, SANE_Frame& kind, bool& last,
                       const std::atomic<bool>& cancel) {
    SANE_Parameters p{};
    SANE_Status st = sane_get_parameters(handle, &p);
    if (st != SANE_STATUS_GOOD) return fromSane(st);
    kind = p.format;
    last = p.last_frame == SANE_TRUE;
    if (p.format > SANE_FRAME_BLUE) return own(ScanStatus::Failed, "Unsupported frame format");
    frame.channels = p.format == SANE_FRAME_RGB ? 3 : 1;
    frame.depth = p.depth;
    frame.pixelsPerLine = p.pixels_per_line;
    frame.bytesPerLine = p.bytes_per_line;
    if (p.pixels_per_line <= 0 || p.bytes_per_line <= 0 ||
        (p.depth != 1 && p.depth != 8 && p.depth != 16)) {
      return own(ScanStatus::Failed, "Invalid scan parameters");
    }
    frame.data.clear();
    if (p.lines > 0) {
      owed = (long long)p.bytes_per_line * p.lines;
      if ((long long)p.pixels_per_line * p.lines > maxPixels) {
        unread = true;
        return own(ScanStatus::TooLarge, "The page is too large");
      }
      frame.data.reserve(size_t(owed));
    }
    // A hand scanner does not know its height: the pixel limit bounds it.
    const long long maxRows = maxPixels / p.pixels_per_line;
    const long long maxBytes = (maxRows + 1) * (long long)p.bytes_per_line;
    std::vector<SANE_Byte> chunk(64 * 1024);
    for (;;) {
      if (cancel.load()) {
        // Near its end a frame's reader may have written its last bytes and
        // be on its way out, where SANE's cancel must not catch it: the
        // rest, no more than a pipe holds, is read to the end instead.
        unread = owed > 0 && owed <= kNearEndBytes;
        return own(ScanStatus::Cancelled, "Operation was cancelled");
      }
      SANE_Int got = 0;
      st = readSome(chunk.data(), SANE_Int(chunk.size()), got);
      if (got > 0) {
        if ((long long)frame.data.size() + got > maxBytes) {
          unread = st == SANE_STATUS_GOOD;
          return own(ScanStatus::TooLarge, "The page is too large");
        }
        frame.data.insert(frame.data.end(), chunk.begin(), chunk.begin() + got);
      }
      if (st == SANE_STATUS_EOF) break;
      if (st != SANE_STATUS_GOOD) return fromSane(st);
    }
    if ((long long)(frame.data.size() / size_t(p.bytes_per_line)) * p.pixels_per_line > maxPixels) {
      return own(ScanStatus::TooLarge, "The page is too large");
    }
    return {};
  }
};

ScanDevice::ScanDevice() : d(std::make_unique<Impl>()) {}
ScanDevice::~ScanDevice() { close(); }

ScanResult ScanDevice::open(const QString& deviceName) {
  const SaneCall call;
  close();
  if (!safeDeviceName(deviceName)) return own(ScanStatus::NoSource, "No such scanner");
  d->waitForReader = true;
  const SANE_Status st = sane_open(deviceName.toUtf8().constData(), &d->handle);
  if (st != SANE_STATUS_GOOD) {
    d->handle = nullptr;
    ScanResult r = fromSane(st);
    if (st == SANE_STATUS_INVAL) r.status = ScanStatus::NoSource;
    return r;
  }
  return {};
}

bool ScanDevice::isOpen() const { return d->handle != nullptr; }

void ScanDevice::configure(const ScanRequest& r) {
  const SaneCall call;
  if (!d->handle) return;
  d->maxPixels = r.maxPixels;
  // Source first: it may change the geometry's range; mode before depth.
  d->chooseSource(r.feeder, r.duplex);
  d->chooseMode(r.pixelType, r.bits);
  if (r.resolution > 0) d->setNumber(SANE_NAME_SCAN_RESOLUTION, r.resolution);
  d->chooseGeometry(r);
  double dpi = 0;
  d->dpi = d->getNumber(SANE_NAME_SCAN_RESOLUTION, dpi) ? int(std::lround(dpi)) : 0;
}

bool ScanDevice::hasDuplexSource() const {
  const SaneCall call;
  if (!d->handle) return false;
  const QStringList sources = d->choices(SANE_NAME_SCAN_SOURCE);
  return std::any_of(sources.begin(), sources.end(), isDuplexName);
}

bool ScanDevice::usesFeeder() const { return d->feeder; }
int ScanDevice::resolution() const { return d->dpi; }

ScanResult ScanDevice::readPage(ScanPage& page, const std::atomic<bool>& cancel) {
  const SaneCall call;
  if (!d->handle) return own(ScanStatus::NoSource, "No scanner open");
  if (cancel.load()) return own(ScanStatus::Cancelled, "Operation was cancelled");
  SANE_Status st = d->start();
  d->scanning = true;
  d->unread = false;
  if (st != SANE_STATUS_GOOD) return fromSane(st);
  RawFrame planes[3];
  bool havePlane[3] = {false, false, false};
  for (int frames = 0;; ++frames) {
    RawFrame frame;
    SANE_Frame kind = SANE_FRAME_GRAY;
    bool last = true;
    ScanResult r = d->readFrame(frame, kind, last, cancel);
    if (!r.ok()) return r;
    if (kind == SANE_FRAME_GRAY || kind == SANE_FRAME_RGB) {
      if (!packFrame(std::move(frame), page)) return own(ScanStatus::Failed, "No image data");
      break;
    }
    const int c = kind - SANE_FRAME_RED;
    planes[c] = std::move(frame);
    havePlane[c] = true;
    if (havePlane[0] && havePlane[1] && havePlane[2]) {
      if (!packPlanes(planes[0], planes[1], planes[2], page)) {
        return own(ScanStatus::Failed, "No image data");
      }
      break;
    }
    if (last || frames >= 2) return own(ScanStatus::Failed, "Incomplete colour frames");
    st = d->start();
    if (st != SANE_STATUS_GOOD) return fromSane(st);
  }
  page.dpi = d->dpi;
  if (d->threshold && page.format == PageFormat::Gray) page = thresholdToMono(page);
  return {};
}

void ScanDevice::endScan() {
  const SaneCall call;
  if (d->handle && d->scanning && d->unread) {
    // Bounded, so a hand scanner that never ends cannot hold us.
    std::vector<SANE_Byte> chunk(64 * 1024);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (long long dropped = 0; dropped < (1LL << 28) && std::chrono::steady_clock::now() < deadline;) {
      SANE_Int got = 0;
      if (d->readSome(chunk.data(), SANE_Int(chunk.size()), got) != SANE_STATUS_GOOD) break;
      dropped += got;
    }
  }
  d->unread = false;
  if (d->handle && d->scanning) {
    d->letReadersEnd();
    sane_cancel(d->handle);
    d->awaitReaders();
  }
  d->scanning = false;
}

void ScanDevice::close() {
  const SaneCall call;
  if (!d->handle) return;
  endScan();
  sane_close(d->handle);
  d->handle = nullptr;
}

}  // namespace scanner
