#include "app/Application.h"

#include <QApplication>

#include "app/widgets/PlainToolTips.h"

namespace velmora {

void SetUpApplication() {
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    PlainToolTips::Install();
}

}  // namespace velmora
