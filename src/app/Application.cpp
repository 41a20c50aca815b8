#include "app/Application.h"

#include <QApplication>

#include "app/widgets/FocusFrameStyle.h"
#include "app/widgets/PlainToolTips.h"

namespace velmora {

void SetUpApplication() {
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    PlainToolTips::Install();
    // The platform's own style, with a focus frame that shows where the keyboard is.
    QApplication::setStyle(new FocusFrameStyle());
}

}  // namespace velmora
