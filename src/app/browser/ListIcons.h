#pragma once

#include <QIcon>
#include <QString>

namespace velmora {

// The server list's pictures, drawn so that they are sharp at any scale.

// The Host cell's: a star for a favourite (its room kept for the others, so that the names line
// up), then the country's flag.
QIcon HostIcon(const QString& country, bool favourite);
// A padlock: a password is needed.
const QIcon& LockIcon();
// An eye: the server is watched.
const QIcon& WatchIcon();

}  // namespace velmora
