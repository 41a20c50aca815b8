#pragma once

#include <QIcon>
#include <QString>

namespace velmora {

// The icon of an image file that is read only when the icon is first drawn or measured: a list
// of some 250 countries, each with its flag, then costs its start-up nothing. A file that cannot
// be read draws nothing.
QIcon IconOnFirstUse(const QString& path);

}  // namespace velmora
