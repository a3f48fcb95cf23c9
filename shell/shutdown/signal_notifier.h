#pragma once
// Termination signals (SIGTERM, SIGINT, and SIGHUP from a closed terminal)
// turned into a Qt signal on the user-interface thread: the handler only
// writes the signal's number to a socket pair; a socket notifier reads it
// when the event loop runs (also inside start-up's processEvents). The main
// window then closes itself as the task manager would (mode 3); before it
// exists, start-up asks Requested() and ends cleanly. A SIGHUP ignored when
// the notifier is made (nohup) stays ignored. The scanner layer keeps these
// handlers across its calls into a scanner backend, which may change them.

#include <QObject>
#include <memory>

class QSocketNotifier;

namespace shell {

class SignalNotifier : public QObject {
  Q_OBJECT
 public:
  // Installs the handlers; one notifier per process (a second one installs
  // nothing and never reports).
  explicit SignalNotifier(QObject* parent = nullptr);
  // Puts the default handlers back where it installed its own.
  ~SignalNotifier() override;

  bool Installed() const { return installed_; }
  // A termination signal has arrived since the notifier was made.
  static bool Requested();

 signals:
  void Received(int signalNumber);

 private:
  void readSignal();

  bool installed_ = false;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace shell
