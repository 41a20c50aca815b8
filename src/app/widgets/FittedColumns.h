#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <vector>

class QTreeView;

namespace velmora {

// Columns of a list that fit their contents, as the rows change. Measuring a column asks the
// rows for their sizes, which costs as much as the rows shown: it is done once a batch of changes
// has been handled, and no more often than every kInterval, so that a reply costs the same
// however many rows the list holds. The user cannot size these columns.
class FittedColumns : public QObject {
    Q_OBJECT

public:
    static constexpr int kIntervalMilliseconds = 250;

    FittedColumns(QTreeView& view, std::vector<int> columns);

    // How many times the columns have been measured.
    int fits() const { return fits_; }

private:
    void changed();
    void fit();

    QTreeView& view_;
    std::vector<int> columns_;
    QTimer timer_;
    QElapsedTimer sinceFit_;
    int fits_ = 0;
};

}  // namespace velmora
