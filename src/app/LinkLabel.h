#pragma once

#include <QLabel>

namespace velmora {

// A label that acts as a link: bold, blue, with the hand pointer, and a click signal.
class LinkLabel : public QLabel {
    Q_OBJECT

public:
    explicit LinkLabel(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace velmora
