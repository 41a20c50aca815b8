/*
 * Resizes chosen columns to their contents after the model changes, at a limited rate. Each model
 * signal goes to changed(), which starts a single-shot timer unless it runs already, and the timer
 * calls fit(). A burst of changes thus ends in one measure.
 */
#include "app/widgets/FittedColumns.h"

#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

namespace velmora {

FittedColumns::FittedColumns(QTreeView& view, std::vector<int> columns)
    : QObject(&view), view_(view), columns_(std::move(columns)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &FittedColumns::fit);
    for (const int column : columns_) {
        // Fixed keeps the user from dragging the column, while resizing it from code still works.
        view_.header()->setSectionResizeMode(column, QHeaderView::Fixed);
    }
    QAbstractItemModel* model = view_.model();
    connect(model, &QAbstractItemModel::dataChanged, this, &FittedColumns::changed);
    connect(model, &QAbstractItemModel::rowsInserted, this, &FittedColumns::changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &FittedColumns::changed);
    connect(model, &QAbstractItemModel::modelReset, this, &FittedColumns::changed);
    connect(model, &QAbstractItemModel::layoutChanged, this, &FittedColumns::changed);
    changed();
}

// After the batch of changes that this one belongs to, and not sooner than the interval after
// the last measure.
void FittedColumns::changed() {
    if (timer_.isActive()) {
        return;
    }
    // If the last measure began 100 ms ago the timer waits 150 ms; after 400 ms, or before the
    // first measure, it waits 0, which still lets the running event handler finish.
    const qint64 since = sinceFit_.isValid() ? sinceFit_.elapsed() : kIntervalMilliseconds;
    timer_.start(static_cast<int>(std::max<qint64>(0, kIntervalMilliseconds - since)));
}

void FittedColumns::fit() {
    sinceFit_.start();
    ++fits_;
    for (const int column : columns_) {
        view_.resizeColumnToContents(column);
    }
}

}  // namespace velmora
