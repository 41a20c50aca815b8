/*
 * Draws a highlight-coloured frame around the focused control, in place of the style's focus
 * rectangle or on top of a button's or line edit's own panel.
 */
#include "app/widgets/FocusFrameStyle.h"

#include <QPainter>
#include <QStyleOption>

namespace velmora {

namespace {

void DrawFrame(QPainter& painter, const QStyleOption& option) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(option.palette.color(QPalette::Active, QPalette::Highlight));
    pen.setWidth(FocusFrameStyle::kFrameWidth);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so half its width, 1 pixel for a width of 2, is taken off each
    // side to keep the stroke inside the control's rectangle.
    const qreal inset = FocusFrameStyle::kFrameWidth / 2.0;
    painter.drawRoundedRect(QRectF(option.rect).adjusted(inset, inset, -inset, -inset), 2, 2);
    painter.restore();
}

}  // namespace

void FocusFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                    QPainter* painter, const QWidget* widget) const {
    if (element == PE_FrameFocusRect) {
        DrawFrame(*painter, *option);
        return;
    }
    // The base style draws first, or its panel would cover the frame.
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    const bool framed = element == PE_PanelButtonCommand || element == PE_FrameLineEdit;
    if (framed && (option->state & State_HasFocus) && (option->state & State_Enabled)) {
        DrawFrame(*painter, *option);
    }
}

}  // namespace velmora
