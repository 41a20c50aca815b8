#include "app/widgets/GridDelegate.h"

#include <QPainter>

namespace velmora {

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    // Whole pixels of the cell's own, also on a screen of twice the density.
    const QRect cell = option.rect;
    painter->fillRect(QRect(cell.right(), cell.top(), 1, cell.height()), line_);
    painter->fillRect(QRect(cell.left(), cell.bottom(), cell.width(), 1), line_);
}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (const QVariant shown = index.data(ShownTextRole); shown.isValid()) {
        option->text = shown.toString();
        if (option->text.isEmpty() && (option->features & QStyleOptionViewItem::HasDecoration)) {
            // A picture alone stands where the text would.
            option->features &= ~QStyleOptionViewItem::HasDisplay;
            option->decorationAlignment = Qt::AlignCenter;
            option->decorationPosition = QStyleOptionViewItem::Top;
        }
    }
}

}  // namespace velmora
