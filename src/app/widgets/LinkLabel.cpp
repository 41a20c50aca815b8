/*
 * Brings mouse, keyboard and screen reader input together in activate(), which emits clicked. The
 * first label constructed registers a factory through which Qt's accessibility layer gets the
 * link's interface. Focus changes only switch the underline.
 */
#include "app/widgets/LinkLabel.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>

namespace velmora {

namespace {

class LinkLabelAccessible : public QAccessibleWidget {
public:
    explicit LinkLabelAccessible(LinkLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text kind) const override {
        // The label's text stands in as the name only while no accessible name was set on the
        // widget.
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return static_cast<const LinkLabel*>(widget())->text();
        }
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override { return {QAccessibleActionInterface::pressAction()}; }

    void doAction(const QString& action) override {
        if (action == QAccessibleActionInterface::pressAction()) {
            static_cast<LinkLabel*>(widget())->activate();
        }
    }
};

QAccessibleInterface* LinkLabelAccessibility(const QString& className, QObject* object) {
    if (className == QLatin1String(LinkLabel::staticMetaObject.className())) {
        return new LinkLabelAccessible(static_cast<LinkLabel*>(object));
    }
    // Qt asks the factory about other classes too; null leaves those to other factories.
    return nullptr;
}

}  // namespace

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
    // The static's initializer runs once, so further labels do not install the factory again.
    static const bool registered = (QAccessible::installFactory(&LinkLabelAccessibility), true);
    (void)registered;
    setTextFormat(Qt::PlainText);  // it acts as a link; its text is no markup
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    QPalette blue = palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    setPalette(blue);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // The label that took the press also gets the release, wherever the pointer is by then;
    // dragging off before letting go therefore cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        activate();
    }
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // Not passed to the base class, the key stays accepted and does not travel on to the
            // parent, where Return could press a dialog's default button.
            activate();
            break;
        default:
            QLabel::keyPressEvent(event);
    }
}

void LinkLabel::focusInEvent(QFocusEvent* event) {
    QLabel::focusInEvent(event);
    underline(true);
}

void LinkLabel::focusOutEvent(QFocusEvent* event) {
    QLabel::focusOutEvent(event);
    underline(false);
}

void LinkLabel::underline(bool on) {
    // Starts from the current font so that the bold set in the constructor stays.
    QFont shown = font();
    shown.setUnderline(on);
    setFont(shown);
}

}  // namespace velmora
