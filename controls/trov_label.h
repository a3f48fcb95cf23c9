#pragma once
// CTrovLabel: the label's window. One centred line of text that reacts like
// a link: hover and focus colours, an underline while focused, a click on a
// left-button release over it or on Enter. While shown (and not Static) a
// timer on the user-interface thread polls the pointer, so the hover
// colour goes when the pointer has left.

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "controls/font_object.h"
#include "controls/label_model.h"

namespace controls {

class CTrovLabel : public QWidget {
  Q_OBJECT
 public:
  // What the window asks of the object behind it.
  class Host {
   public:
    virtual void RaiseMouseMove(std::int32_t x, std::int32_t y) = 0;
    virtual void RaiseClick() = 0;
    virtual std::optional<FontDescription> CurrentFont() = 0;
    // Sets the font's underline without telling its listeners.
    virtual void SetUnderlineQuietly(bool underline) = 0;
    // The window got its container: the font is taken from it if none is set.
    virtual void ContainerSet(QWidget* container) = 0;

   protected:
    ~Host() = default;
  };

  CTrovLabel(LabelModel& model, Host& host);
  ~CTrovLabel() override;

  // The object goes away before the window; nothing of it is touched after.
  void DetachHost() {
    host_ = nullptr;
    model_ = nullptr;
  }
  bool InEvent() const { return eventDepth_ > 0; }
  bool Polling() const { return poll_.isActive(); }
  int PollIntervalMs() const { return poll_.interval(); }

  // The poll's step: the hover goes when the pointer is outside.
  void PollOnce();

  // The 3-D frame of the label's border styles: sunken or raised.
  static void Draw3DFrame(QPainter& painter, const QRect& r, bool sunken, const QPalette& palette);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  LabelModel* model_;
  Host* host_;
  QTimer poll_;
  int eventDepth_ = 0;
  // The release last looked at: one release travels up the widget tree as
  // several events.
  std::optional<std::pair<quint64, QPoint>> lastForeignRelease_;
};

}  // namespace controls
