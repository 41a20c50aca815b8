#pragma once

#include <QLabel>

#include <functional>

class QAbstractItemView;

namespace velmora {

// A text over an item view that has nothing to show, saying what to do to fill it; hidden while
// `empty` says the view has something. It follows the view's size and its model's rows.
class EmptyViewHint : public QLabel {
    Q_OBJECT

public:
    EmptyViewHint(QAbstractItemView& view, std::function<bool()> empty);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    QAbstractItemView& view_;
    std::function<bool()> empty_;
};

}  // namespace velmora
