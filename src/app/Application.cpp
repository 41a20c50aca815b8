/*
 * Stores one process-wide name in Qt's application state.
 */
#include "app/Application.h"

#include <QApplication>

namespace velmora {

// The setter is static, so no instance is passed.
void SetUpApplication() { QApplication::setApplicationName(QStringLiteral("Velmora")); }

}  // namespace velmora
