// An icon read when first drawn draws what the file's own icon draws, at every size and ratio.
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include "app/browser/Countries.h"
#include "app/widgets/IconOnFirstUse.h"

namespace velmora::test {
namespace {

TEST(IconOnFirstUseTest, DrawsAsTheFilesOwnIconAtEverySizeAndRatio) {
    (void)Countries::Carried();  // the flags are among its resources
    const QString path = QStringLiteral(":/countries/flags/de.png");
    const QIcon own(path);
    const QIcon later = IconOnFirstUse(path);
    // If the resource were missing, two icons that draw nothing would compare equal, so the test
    // stops here rather than pass on empty pixmaps.
    ASSERT_FALSE(own.isNull());
    EXPECT_FALSE(later.isNull());
    for (const qreal ratio : {1.0, 2.0}) {
        // At ratio 2 the 16 by 11 request asks for up to 32 by 22 device pixels.
        for (const QSize size : {QSize(16, 11), QSize(32, 22), QSize(8, 6)}) {
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Selected}) {
                const QPixmap expected = own.pixmap(size, ratio, mode);
                const QPixmap drawn = later.pixmap(size, ratio, mode);
                EXPECT_EQ(drawn.size(), expected.size()) << ratio << " " << size.width();
                EXPECT_EQ(drawn.devicePixelRatio(), expected.devicePixelRatio());
                EXPECT_EQ(drawn.toImage(), expected.toImage()) << ratio << " " << size.width();
            }
        }
        // The canvas is 40 by 30 device pixels, so at ratio 2 it measures 20 by 15 logical units;
        // the painted rectangle ends at 18 by 14 and still fits.
        QImage expected(40, 30, QImage::Format_ARGB32_Premultiplied);
        expected.setDevicePixelRatio(ratio);
        expected.fill(Qt::transparent);
        // Copied before either icon paints, so both start from the same size, ratio and
        // transparent pixels.
        QImage painted = expected;
        {
            // The inner block ends the painter before the image it paints on is compared.
            QPainter painter(&expected);
            own.paint(&painter, QRect(2, 3, 16, 11));
        }
        {
            QPainter painter(&painted);
            later.paint(&painter, QRect(2, 3, 16, 11));
        }
        EXPECT_EQ(painted, expected) << ratio;
    }
    EXPECT_EQ(later.actualSize(QSize(64, 64)), own.actualSize(QSize(64, 64)));
    EXPECT_TRUE(IconOnFirstUse(QStringLiteral(":/countries/flags/none.png")).pixmap(16).isNull())
        << "a file that cannot be read draws nothing";
}

}  // namespace
}  // namespace velmora::test
