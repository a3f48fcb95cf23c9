#include "testsupport/file_opens.h"

#include <QFile>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace testsupport {

FileOpens::FileOpens(const QString& path) : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
  // Closes are watched too: the kernel merges an event into the one before
  // it when they are alike, so opens one after the other would count once.
  if (fd_ >= 0)
    watch_ = ::inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN | IN_CLOSE);
}

FileOpens::~FileOpens() {
  if (fd_ >= 0) ::close(fd_);
}

int FileOpens::wait(int ms) {
  if (watch_ < 0) return opens_;
  pollfd ready{fd_, POLLIN, 0};
  if (::poll(&ready, 1, ms) <= 0) return opens_;
  alignas(inotify_event) char buffer[4096];
  for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
    for (const char* at = buffer; at < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      opens_ += (event->mask & IN_OPEN) != 0;
      at += sizeof(inotify_event) + event->len;
    }
  }
  return opens_;
}

}  // namespace testsupport
