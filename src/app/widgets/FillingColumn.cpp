/*
 * Gives one column of a tree view the width that the others leave, until the user drags it.
 * Resizes of the viewport, of other columns and changes in their number lead to fill(), which does
 * nothing once a user's width stands. The header reports the user's drags and this object's own
 * resizing by the same signal, so filling_ is set around the latter to tell them apart.
 */
#include "app/widgets/FillingColumn.h"

#include <QEvent>
#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

namespace velmora {

FillingColumn::FillingColumn(QTreeView& view, int column, int leastWidth)
    : QObject(&view),
      view_(view),
      viewport_(view.viewport()),
      column_(column),
      leastWidth_(leastWidth) {
    view_.header()->setSectionResizeMode(column_, QHeaderView::Interactive);
    viewport_->installEventFilter(this);
    connect(view_.header(), &QHeaderView::sectionResized, this,
            [this](int column, int, int) { sectionResized(column); });
    connect(view_.header(), &QHeaderView::sectionCountChanged, this, &FillingColumn::fill);
    fill();
}

void FillingColumn::setUserWidth(int width) {
    sizedByUser_ = width > 0;
    if (sizedByUser_) {
        // resizeSection() emits sectionResized before it returns, so the flag has to be up during
        // the call.
        filling_ = true;
        view_.header()->resizeSection(column_, width);
        filling_ = false;
    } else {
        fill();
    }
}

int FillingColumn::userWidth() const {
    return sizedByUser_ ? view_.header()->sectionSize(column_) : 0;
}

// Only the pointer is compared: while the view is taken down, the viewport's last events come
// when the view is no longer a view.
bool FillingColumn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == viewport_ && event->type() == QEvent::Resize) {
        fill();
    }
    return QObject::eventFilter(watched, event);
}

void FillingColumn::sectionResized(int column) {
    if (filling_) {
        return;
    }
    if (column == column_) {
        sizedByUser_ = true;
    } else {
        fill();
    }
}

void FillingColumn::fill() {
    if (sizedByUser_ || filling_) {
        return;
    }
    const QHeaderView& header = *view_.header();
    int others = 0;
    for (int column = 0; column < header.count(); ++column) {
        if (column != column_ && !header.isSectionHidden(column)) {
            others += header.sectionSize(column);
        }
    }
    // With a viewport of 600, others of 450 and a least width of 120 the column gets 150; with
    // others of 550 it gets 120, and the columns together are wider than the view.
    const int width = std::max(leastWidth_, view_.viewport()->width() - others);
    if (width != header.sectionSize(column_)) {
        filling_ = true;
        view_.header()->resizeSection(column_, width);
        filling_ = false;
    }
}

}  // namespace velmora
