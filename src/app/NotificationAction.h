#pragma once

#include <QString>

#include <functional>

namespace velmora {

// A button of a desktop notification: its caption, and what a click on it (or on the
// notification itself) does. An action without `run` offers nothing.
struct NotificationAction {
    QString caption;
    std::function<void()> run;

    explicit operator bool() const { return static_cast<bool>(run); }
};

}  // namespace velmora
