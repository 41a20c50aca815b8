#pragma once

#include <QProxyStyle>

namespace velmora {

// The application's style with a focus frame that can be seen from a step away: where the style
// draws a thin or dotted frame around the control that has the keyboard (a check box, a radio
// button, a tab, a list's row) and where it only tints a button's or a field's border, a frame
// two pixels wide in the palette's highlight colour goes round it.
class FocusFrameStyle : public QProxyStyle {
    Q_OBJECT

public:
    static constexpr int kFrameWidth = 2;

    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace velmora
