#pragma once
// For tests: collects finished log lines with their colour, as the debug
// window would show them, for the life of the object.

#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>

#include "foundations/log_writer.h"
#include "foundations/program_state/program_globals.h"

class ColourLog : public DebugLogSink {
 public:
  ColourLog() {
    g_bDebugWindow = true;
    User::SetDebugLogSink(this);
  }
  ~ColourLog() override {
    User::SetDebugLogSink(nullptr);
    g_bDebugWindow = false;
  }
  ColourLog(const ColourLog&) = delete;
  ColourLog& operator=(const ColourLog&) = delete;

  bool IsLogVisible() const override { return true; }
  void AddToList(const QString& text, std::uint32_t colour, bool newLine) override {
    if (pending_.isEmpty()) pendingColour_ = colour;
    pending_ += text;
    if (!newLine) return;
    lines_.append({pending_, pendingColour_});
    pending_.clear();
  }

  const QList<QPair<QString, std::uint32_t>>& lines() const { return lines_; }
  // True when a finished line equals `text` and has `colour`.
  bool has(const QString& text, std::uint32_t colour) const {
    return lines_.contains(qMakePair(text, colour));
  }

 private:
  QString pending_;
  std::uint32_t pendingColour_ = 0;
  QList<QPair<QString, std::uint32_t>> lines_;
};
