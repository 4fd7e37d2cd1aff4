// Another program for the drag-and-drop window tests (tests/scripts/
// desktop_dnd.sh): "vurk2-dndpeer source FILE" shows a window "dnd-source"
// that drags FILE (as a file URL) once the mouse is pressed in it and moved,
// and prints "dropped" or "refused" when the drag ends; "vurk2-dndpeer target
// DIR" shows a window "dnd-target" that takes any drop, writes each format's
// bytes to DIR (the MIME type's "/" as "_"), prints "received" and the
// types, and ends.
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class Source : public QWidget {
 public:
  explicit Source(QString file) : file_(std::move(file)) { setWindowTitle("dnd-source"); }

 protected:
  void mousePressEvent(QMouseEvent* e) override { pressed_ = e->position().toPoint(); }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (done_ || !(e->buttons() & Qt::LeftButton) ||
        (e->position().toPoint() - pressed_).manhattanLength() < QApplication::startDragDistance())
      return;
    done_ = true;
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(file_)});
    auto* drag = new QDrag(this);  // kept until the target has read the data
    drag->setMimeData(data);
    const Qt::DropAction action = drag->exec(Qt::CopyAction);
    std::printf("%s\n", action == Qt::CopyAction ? "dropped" : "refused");
    std::fflush(stdout);
    QTimer::singleShot(3000, qApp, &QApplication::quit);
  }

 private:
  QString file_;
  QPoint pressed_;
  bool done_ = false;
};

class Target : public QWidget {
 public:
  explicit Target(QString dir) : dir_(std::move(dir)) {
    setWindowTitle("dnd-target");
    setAcceptDrops(true);
  }

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override { e->acceptProposedAction(); }
  void dropEvent(QDropEvent* e) override {
    e->setDropAction(Qt::CopyAction);
    e->accept();
    std::printf("received");
    for (const QString& type : e->mimeData()->formats()) {
      QString name = type;
      name.replace('/', '_');
      QFile f(dir_ + "/" + name);
      if (f.open(QIODevice::WriteOnly)) f.write(e->mimeData()->data(type));
      std::printf(" %s", qPrintable(type));
    }
    std::printf("\n");
    std::fflush(stdout);
    QMetaObject::invokeMethod(qApp, &QApplication::quit, Qt::QueuedConnection);
  }

 private:
  QString dir_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: vurk2-dndpeer source FILE | target DIR\n");
    return 2;
  }
  const QString mode = argv[1], arg = QString::fromLocal8Bit(argv[2]);
  QWidget* w = nullptr;
  if (mode == "source") w = new Source(arg);
  else if (mode == "target") w = new Target(arg);
  else return 2;
  w->resize(240, 160);
  w->show();
  const int rc = app.exec();
  delete w;
  return rc;
}
