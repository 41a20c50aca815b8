/*
 * Marks one field at a time with a frame added to its style sheet and a label laid over the
 * window. show() saves the field's style and starts watching it; a text change, an inserted list
 * row or hiding the field leads to clear(), which undoes all of that. While the mark stands, the
 * event filter moves the label along with the field.
 */
#include "app/widgets/MissingInputMark.h"

#include <QAbstractSpinBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QWidget>

#include <algorithm>

namespace velmora {

namespace {

const char* const kRedFrame = "border: 2px solid #c0392b; border-radius: 2px;";

}  // namespace

MissingInputMark::MissingInputMark(QWidget& window)
    : QObject(&window), window_(window), line_(new QLabel(&window)) {
    line_->setTextFormat(Qt::PlainText);
    line_->setWordWrap(true);
    line_->setStyleSheet(QStringLiteral(
        "QLabel { color: white; background: #c0392b; padding: 2px 6px; border-radius: 2px; }"));
    line_->hide();
}

void MissingInputMark::show(QWidget& field, const QString& text) {
    // Must come before the style is saved: marking the same field twice would otherwise save the
    // red frame as the field's own style.
    clear();
    field_ = &field;
    fieldStyle_ = field.styleSheet();
    // The class name as selector keeps the frame off children of other classes; a QLineEdit gets "
    // QLineEdit { border: ... }" after its own style.
    field.setStyleSheet(
        fieldStyle_ + QStringLiteral(" ") + QString::fromLatin1(field.metaObject()->className()) +
        QStringLiteral(" { ") + QString::fromLatin1(kRedFrame) + QStringLiteral(" }"));
    field.installEventFilter(this);
    if (auto* edit = qobject_cast<QLineEdit*>(&field)) {
        connect(edit, &QLineEdit::textChanged, this, &MissingInputMark::clear);
    } else if (auto* list = qobject_cast<QListWidget*>(&field)) {
        connect(list->model(), &QAbstractItemModel::rowsInserted, this, &MissingInputMark::clear);
    }
    line_->setText(text);
    place();
    line_->show();
    line_->raise();
}

void MissingInputMark::clear() {
    if (!field_) {
        return;
    }
    field_->removeEventFilter(this);
    disconnect(field_, nullptr, this, nullptr);
    if (auto* list = qobject_cast<QListWidget*>(field_)) {
        // For a list the sender is its model, so disconnecting the field alone would leave this
        // connection behind.
        disconnect(list->model(), nullptr, this, nullptr);
    }
    field_->setStyleSheet(fieldStyle_);
    field_ = nullptr;
    line_->hide();
}

QString MissingInputMark::text() const { return field_ ? line_->text() : QString(); }

bool MissingInputMark::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
                place();
                break;
            case QEvent::Hide:
                clear();
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Just below the field, as wide as it at least.
void MissingInputMark::place() {
    if (!field_) {
        return;
    }
    const QPoint below = field_->mapTo(&window_, QPoint(0, field_->height() + 2));
    // The width is fixed first so that adjustSize() finds the height of the wrapped text at that
    // width. A field 80 wide gets a line of 220, one 400 wide a line of 400.
    line_->setFixedWidth(std::max(field_->width(), 220));
    line_->adjustSize();
    line_->move(below);
}

}  // namespace velmora
