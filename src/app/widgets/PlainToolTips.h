#pragma once

#include <QObject>
#include <Qt>

namespace velmora {

// Shows every tooltip of the application as plain text. Qt reads a tooltip as markup when it
// looks like markup, and much of what the window's tooltips hold comes from outside: a server's
// name or map in the list, a language file's line, a file's name, a setting. Markup there could
// restyle the tooltip, and an image in it makes Qt read whatever file it names (a device that
// never ends, say) as soon as the pointer rests on it. Installed once on the application, it
// takes over the tooltip events of every widget, of item views' cells and of header sections.
class PlainToolTips : public QObject {
    Q_OBJECT

public:
    // The role of a checkable cell's tip for its check box, where the model gives one: shown
    // while the pointer rests on the box, the cell's own tip elsewhere.
    static constexpr int CheckBoxToolTipRole = Qt::UserRole + 100;

    using QObject::QObject;

    // Installs the filter on the running application, once.
    static void Install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace velmora
