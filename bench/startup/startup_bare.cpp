// The start-up bench's anchor: a bare Qt program that shows one QMainWindow
// and writes "up" into the marker file named by its argument once its event
// loop runs. It links Qt's widgets and nothing of ours, so that the anchor
// does not carry our libraries' load.

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) return 2;
  QMainWindow window;
  window.resize(730, 454);
  window.show();
  QTimer::singleShot(0, [&] {
    QFile marker(QString::fromLocal8Bit(argv[1]));
    if (marker.open(QIODevice::WriteOnly)) marker.write("up\n");
    app.quit();
  });
  return app.exec();
}
