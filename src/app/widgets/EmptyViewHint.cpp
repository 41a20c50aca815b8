/*
 * Lays a label over an item view's viewport and shows it while the caller's test says there is
 * nothing to see. The model's signals lead to follow(), which sets both place and visibility,
 * while a resize of the viewport sets the place alone.
 */
#include "app/widgets/EmptyViewHint.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QTimer>

namespace velmora {

EmptyViewHint::EmptyViewHint(QAbstractItemView& view, std::function<bool()> empty)
    : QLabel(view.viewport()), view_(view), empty_(std::move(empty)) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setForegroundRole(QPalette::PlaceholderText);
    setMargin(24);
    view.viewport()->installEventFilter(this);
    // The model is read once, here: the view must have it already, and one set on the view later
    // is not followed.
    QAbstractItemModel* model = view.model();
    // Told after the model's change is done, so that `empty` sees it.
    const auto soon = [this] { QTimer::singleShot(0, this, [this] { follow(); }); };
    connect(model, &QAbstractItemModel::rowsInserted, this, soon);
    connect(model, &QAbstractItemModel::rowsRemoved, this, soon);
    connect(model, &QAbstractItemModel::modelReset, this, soon);
    connect(model, &QAbstractItemModel::layoutChanged, this, soon);
    follow();
}

bool EmptyViewHint::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_.viewport() && event->type() == QEvent::Resize) {
        setGeometry(view_.viewport()->rect());
    }
    return QLabel::eventFilter(watched, event);
}

void EmptyViewHint::follow() {
    setGeometry(view_.viewport()->rect());
    setVisible(empty_());
}

}  // namespace velmora
