#include "app/widgets/PaintPacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace velmora {

PaintPacer::PaintPacer(QWidget& window) : QObject(&window), window_(window) {
    later_.setSingleShot(true);
    // The window's painter waits for the request it sent, which is held back: it is sent again.
    connect(&later_, &QTimer::timeout, this,
            [this] { QCoreApplication::postEvent(&window_, new QEvent(QEvent::UpdateRequest)); });
    window.installEventFilter(this);
}

bool PaintPacer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_ || event->type() != QEvent::UpdateRequest) {
        return false;
    }
    if (sincePaint_.isValid() && sincePaint_.elapsed() < kFrameMilliseconds) {
        if (!later_.isActive()) {
            later_.start(static_cast<int>(kFrameMilliseconds - sincePaint_.elapsed()));
        }
        return true;
    }
    sincePaint_.start();
    return false;
}

}  // namespace velmora
