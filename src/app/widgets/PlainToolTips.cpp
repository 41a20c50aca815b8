/*
 * Filters the events of the whole application and answers tooltip requests itself. TipAt finds the
 * text and the area under the pointer, and eventFilter shows that text escaped, so the widget's
 * own tooltip handling does not run. The area goes along to QToolTip, which hides the tip once the
 * pointer leaves it.
 */
#include "app/widgets/PlainToolTips.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QStyle>
#include <QTabBar>
#include <QTextDocument>
#include <QToolTip>

namespace velmora {

namespace {

// What a widget's tooltip says at this point, and the area it holds for: a cell's or a header
// section's own, a tab's, else the widget's.
struct Tip {
    QString text;
    QRect area;
};

Tip TipAt(QWidget& widget, const QPoint& at) {
    // The event reaches a view's viewport, so the view is its parent. Headers come first because
    // QHeaderView is itself a QAbstractItemView and would otherwise be taken for a view with
    // cells.
    if (auto* header = qobject_cast<QHeaderView*>(widget.parentWidget());
        header && header->viewport() == &widget && header->model()) {
        const int section = header->logicalIndexAt(at);
        if (section < 0) {
            return {};
        }
        const int start = header->sectionViewportPosition(section);
        // The area spans the header's full thickness: a horizontal section starting at 120 and 80
        // wide, in a header 24 high, gives (120, 0, 80, 24).
        const QRect area = header->orientation() == Qt::Horizontal
                               ? QRect(start, 0, header->sectionSize(section), widget.height())
                               : QRect(0, start, widget.width(), header->sectionSize(section));
        return {
            header->model()->headerData(section, header->orientation(), Qt::ToolTipRole).toString(),
            area};
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(widget.parentWidget());
        view && view->viewport() == &widget) {
        const QModelIndex index = view->indexAt(at);
        if (!index.isValid()) {
            return {};
        }
        const QRect cell = view->visualRect(index);
        if (index.data(Qt::CheckStateRole).isValid()) {
            // The box stands first in the cell, as wide as the style draws it, with its margins.
            const QStyle* style = view->style();
            // With an indicator 13 wide and a margin of 2, the box area is 13 + 2 * 2 + 2 = 19
            // pixels wide.
            const int box = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view) +
                            2 * style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 2;
            const QRect boxArea(cell.left(), cell.top(), box, cell.height());
            const QString boxTip = index.data(PlainToolTips::CheckBoxToolTipRole).toString();
            // Off the box, or without a tip for it, the cell's own tip below applies.
            if (boxArea.contains(at) && !boxTip.isEmpty()) {
                return {boxTip, boxArea};
            }
        }
        return {index.data(Qt::ToolTipRole).toString(), cell};
    }
    if (auto* tabs = qobject_cast<QTabBar*>(&widget)) {
        const int tab = tabs->tabAt(at);
        if (tab >= 0) {
            return {tabs->tabToolTip(tab), tabs->tabRect(tab)};
        }
    }
    // A tab bar's empty stretch, where tabAt gives -1, ends up here as well.
    return {widget.toolTip(), widget.rect()};
}

}  // namespace

void PlainToolTips::Install() {
    // Built on the first call only and owned by qApp, so the application object must exist before
    // Install() is called.
    static PlainToolTips* const filter = [] {
        auto* installed = new PlainToolTips(qApp);
        qApp->installEventFilter(installed);
        return installed;
    }();
    (void)filter;
}

bool PlainToolTips::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) {
        return false;
    }
    auto& widget = static_cast<QWidget&>(*watched);
    const auto* help = static_cast<QHelpEvent*>(event);
    const Tip tip = TipAt(widget, help->pos());
    if (tip.text.isEmpty()) {
        QToolTip::hideText();
        // An ignored tooltip event goes on to the parent widget and passes through this filter
        // again, so a parent's tip can show where the child has none.
        event->ignore();
        return true;
    }
    // As markup that says the text as it stands, lines and blanks kept.
    QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(tip.text, Qt::WhiteSpaceNormal),
                       &widget, tip.area);
    // True keeps the event from the widget, whose own handler would show the tip a second time,
    // possibly as markup.
    return true;
}

}  // namespace velmora
