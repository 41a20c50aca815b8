#pragma once

#include <QLabel>

namespace velmora {

// A label that acts as a link: bold, blue, with the hand pointer, and a click signal. It takes the
// keyboard focus (underlined while it has it) and Return, Enter or Space activate it; a screen
// reader knows it as a link with a press action.
class LinkLabel : public QLabel {
    Q_OBJECT

public:
    explicit LinkLabel(QWidget* parent = nullptr);

    // What a click does.
    void activate() { emit clicked(); }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void underline(bool on);
};

}  // namespace velmora
