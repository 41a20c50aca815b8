#include "app/widgets/IconOnFirstUse.h"

#include <QIconEngine>
#include <QPainter>

#include <optional>

namespace velmora {

namespace {

class FileOnFirstUse : public QIconEngine {
public:
    explicit FileOnFirstUse(QString path) : path_(std::move(path)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        read().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    // A pixmap of exactly the size asked for, as the file's own engine gives it: the icon's
    // overload without a ratio would take the screen's.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return read().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return read().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return read().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return read().availableSizes(mode, state);
    }
    // Asked of every item as a list measures itself: not reason enough to read the file.
    bool isNull() override { return icon_ && icon_->isNull(); }
    QString key() const override { return QStringLiteral("velmora-file-on-first-use"); }
    QIconEngine* clone() const override { return new FileOnFirstUse(*this); }

private:
    const QIcon& read() {
        if (!icon_) {
            icon_ = QIcon(path_);
        }
        return *icon_;
    }

    QString path_;
    std::optional<QIcon> icon_;
};

}  // namespace

QIcon IconOnFirstUse(const QString& path) { return QIcon(new FileOnFirstUse(path)); }

}  // namespace velmora
