#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

namespace velmora {

// Paints a window at most once a frame. Replies change rows many times a frame while a search
// lists thousands of servers; without a pace the window would paint the list again after every
// batch of them, and painting then costs as much as the replies. A frame of sixteen milliseconds
// is more often than a screen shows.
class PaintPacer : public QObject {
    Q_OBJECT

public:
    static constexpr int kFrameMilliseconds = 16;

    explicit PaintPacer(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    QElapsedTimer sincePaint_;
    QTimer later_;
};

}  // namespace velmora
