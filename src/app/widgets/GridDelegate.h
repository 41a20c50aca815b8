#pragma once

#include <QColor>
#include <QStyledItemDelegate>

namespace velmora {

// Cells drawn as the view's style draws them, with a grid line along their right and bottom
// edges, as a report-style list shows them. Drawn by hand: a style sheet's rule for the items
// would run every cell through the style sheet's own, much slower, drawing.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // The text drawn in a cell in place of its own, where the model gives one: the cell keeps its
    // text for sorting and for what reads it.
    static constexpr int ShownTextRole = Qt::UserRole + 101;

    GridDelegate(const QColor& line, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), line_(line) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QColor line_;
};

}  // namespace velmora
