#pragma once

#include <QObject>

class QTreeView;

namespace velmora {

// A list's column that takes the width the other columns leave in the list, never less than its
// least width, so that every column shows however long the texts in this one are (they are
// elided). Once the user sizes the column it keeps the user's width. Costs nothing per row: the
// width follows the list's and the other columns' widths only.
class FillingColumn : public QObject {
    Q_OBJECT

public:
    FillingColumn(QTreeView& view, int column, int leastWidth);

    // A width the user chose, as stored; 0 or less: the column fills again.
    void setUserWidth(int width);
    // The user's width, or 0 while the column fills.
    int userWidth() const;
    // The column is resized by this object, not by the user.
    bool filling() const { return filling_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sectionResized(int column);
    void fill();

    QTreeView& view_;
    QObject* viewport_;
    int column_;
    int leastWidth_;
    bool sizedByUser_ = false;
    bool filling_ = false;
};

}  // namespace velmora
