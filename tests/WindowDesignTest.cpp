/*
 * These tests build the main window with no settings file and check what it then holds: values and
 * ranges, captions, fonts and pictures. The window comes from designed(), which the tests that
 * need it on the screen follow with show(). Several checks change the window as they go, by
 * clicking a button or changing the tab, so their order matters: the banner's size depends on the
 * tab that is current.
 */
#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include "WindowFixture.h"
#include "app/widgets/SpinEdit.h"

namespace velmora::test {
namespace {

// The window as designed, before any language or setting is applied.
class WindowDesignTest : public WindowFixture {
protected:
    // The reference points into the fixture's form, so it is good until the next start() or the
    // end of the test. Messages recorded during start-up are dropped, so that a test sees only
    // those it causes itself.
    TForm1& designed() {
        TForm1& w = start();  // no settings file: start-up stops before filling anything
        dialogs.messages.clear();
        return w;
    }
};

TEST_F(WindowDesignTest, ControlsHaveTheirDesignValues) {
    TForm1& w = designed();
    EXPECT_EQ(w.windowTitle(), "Velmora v.1.0");
    EXPECT_EQ(w.objectName(), "Form1");
    EXPECT_EQ(w.pgc1->currentIndex(), 0);
    const QStringList tabs = {"Клиент", "Сервер", "Опции", "Настройки программы"};
    for (int i = 0; i < tabs.size(); ++i) {
        EXPECT_EQ(WithoutMnemonic(w.pgc1->tabText(i)), tabs[i]);
    }

    // Each row is a minimum, a maximum and the value shown. A row of 0, 0, 0 is a box whose range
    // holds nothing but 0.
    const struct {
        SpinEdit* spin;
        int minimum, maximum, value;
    } spins[] = {
        {w.se1, 0, 32, 32},   {w.se2, 1, 2000, 2000}, {w.se3, 1, 32, 20},  {w.se4, 0, 3600, 0},
        {w.se5, -1, 3600, 0}, {w.se6, 0, 600, 0},     {w.se7, 0, 300, 45}, {w.se9, 0, 0, 0},
        {w.se10, 0, 0, 0},    {w.se11, 0, 0, 0},      {w.se12, 0, 0, 0},   {w.se13, 0, 0, 0},
        {w.se15, 0, 0, 0},    {w.se16, 0, 180, 3},
    };
    for (const auto& s : spins) {
        EXPECT_EQ(s.spin->minimum(), s.minimum) << s.spin->objectName().toStdString();
        EXPECT_EQ(s.spin->maximum(), s.maximum) << s.spin->objectName().toStdString();
        EXPECT_EQ(s.spin->value(), s.value) << s.spin->objectName().toStdString();
    }

    // The casts give radio buttons and check boxes one common type, without which the braced list
    // has no element type to deduce.
    for (QAbstractButton* on :
         {static_cast<QAbstractButton*>(w.rb1), static_cast<QAbstractButton*>(w.rb3),
          static_cast<QAbstractButton*>(w.chk3), static_cast<QAbstractButton*>(w.chk5),
          static_cast<QAbstractButton*>(w.chk13), static_cast<QAbstractButton*>(w.chk14),
          static_cast<QAbstractButton*>(w.chk15), static_cast<QAbstractButton*>(w.chk16)}) {
        EXPECT_TRUE(on->isChecked()) << on->objectName().toStdString();
    }
    // This has to come after the loop above, which expects rb3 to be checked. The click leaves rb4
    // chosen for the rest of the test.
    w.rb4->click();
    EXPECT_FALSE(w.rb3->isChecked()) << "rb3 and rb4 are one group";

    EXPECT_EQ(w.edt3->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w.edt7->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w.edt8->text(), "1.0");
    EXPECT_EQ(w.lbl34->text(), "(0.0 - 100.0)");

    // Only the count, both ends and the current text are checked. 41 entries from 0.00 to 2.00
    // leave 40 steps, so even steps would be 0.05 each.
    ASSERT_EQ(w.cbb3->count(), 41);
    EXPECT_EQ(w.cbb3->itemText(0), "0.00");
    EXPECT_EQ(w.cbb3->itemText(40), "2.00");
    EXPECT_EQ(w.cbb3->currentText(), "1.00");
    EXPECT_EQ(w.cbb3->maxVisibleItems(), 10);
    EXPECT_EQ(w.cbb2->currentText(), "Ясная");
    // With NoInsert, a text typed and confirmed with Enter is not added to the box's list.
    for (QComboBox* box : {w.cbb1, w.cbb2, w.cbb3, w.cbb4}) {
        EXPECT_TRUE(box->isEditable()) << box->objectName().toStdString();
        EXPECT_EQ(box->insertPolicy(), QComboBox::NoInsert);
    }

    // isHidden() tells an explicit hide even in a window that is not on the screen, where
    // isVisible() is false for every child.
    EXPECT_TRUE(w.lst6->isHidden());
    EXPECT_FALSE(w.lst6->isEnabled());

    const QStringList columns = {"Host", "Map",  "Ver",  "Players", "Type",
                                 "Pwd",  "Port", "Ping", "IP"};
    const QAbstractItemModel* list = w.lv1->model();
    ASSERT_EQ(list->columnCount(), columns.size());
    for (int i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(list->headerData(i, Qt::Horizontal).toString(), columns[i]);
        // The role's value joins horizontal and vertical flags. The mask keeps the horizontal
        // part, so a vertical flag cannot upset the comparison.
        const int horizontal = list->headerData(i, Qt::Horizontal, Qt::TextAlignmentRole).toInt() &
                               Qt::AlignHorizontal_Mask;
        EXPECT_EQ(horizontal, i == 0 ? int(Qt::AlignLeading) : int(Qt::AlignHCenter)) << i;
    }
    EXPECT_EQ(w.lv1->columnWidth(1), 85);
    EXPECT_EQ(w.lv1->columnWidth(7), 40);

    // The search goes through all levels of children, so a group box added later has to be bold as
    // well.
    for (QGroupBox* box : w.findChildren<QGroupBox*>()) {
        EXPECT_TRUE(box->font().bold()) << box->objectName().toStdString();
    }
    for (QWidget* bold : {static_cast<QWidget*>(w.btn1), static_cast<QWidget*>(w.btn3),
                          static_cast<QWidget*>(w.btn7), static_cast<QWidget*>(w.btn8),
                          static_cast<QWidget*>(w.lbl11), static_cast<QWidget*>(w.lbl23)}) {
        EXPECT_TRUE(bold->font().bold()) << bold->objectName().toStdString();
    }
    // Qt hands a parent's font down to its children, so a bold group box makes its contents bold
    // unless they are given a normal weight of their own.
    EXPECT_FALSE(w.chk1->font().bold()) << "the contents of a group keep the normal weight";
    EXPECT_FALSE(w.lv1->font().bold());
    EXPECT_EQ(w.lbl11->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(w.btn1->isFlat());
    // The client tab, which opens first, shows the banner smaller, in proportion, so that its
    // list gets the room; the other tabs show it whole.
    EXPECT_EQ(w.img1->pixmap().deviceIndependentSize().height(), 72);
    // 577 * 72 / 193 is about 215.25, while a picture has whole pixels; the tolerance of 1.0 lets
    // 215 pass.
    EXPECT_NEAR(w.img1->pixmap().deviceIndependentSize().width(), 577.0 * 72 / 193, 1.0);
    // No events are processed before the next check, so the banner has to be exchanged within this
    // call.
    w.pgc1->setCurrentWidget(w.ts2);
    EXPECT_EQ(w.img1->pixmap().deviceIndependentSize(), QSizeF(577, 193));
    EXPECT_EQ(w.img1->height(), 193);
    for (QPushButton* arrow : {w.btn2, w.btn4, w.btn5, w.btn6}) {
        EXPECT_TRUE(arrow->text().isEmpty());
        EXPECT_FALSE(arrow->icon().pixmap(21).isNull()) << arrow->objectName().toStdString();
        EXPECT_EQ(arrow->size(), QSize(33, 33));
    }
}

// Runs at scale 1 and, as a second test run, with QT_SCALE_FACTOR=2.
TEST_F(WindowDesignTest, NoCaptionIsClippedOnAnyTab) {
    TForm1& w = designed();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // As designed where the screen has room for it; on a smaller one the window system makes
    // it smaller and the pages scroll.
    const QRect screen = w.screen()->availableGeometry();
    // The 16 and 40 leave room for the window's frame and title bar. On a screen 600 high the test
    // fails, as 600 is less than 671, and the other branch applies.
    if (screen.width() >= 593 + 16 && screen.height() >= 631 + 40) {
        EXPECT_GE(w.width(), 593);
        EXPECT_GE(w.height(), 631);
    } else {
        EXPECT_LE(w.width(), screen.width());
        EXPECT_LE(w.height(), screen.height());
    }
    for (int tab = 0; tab < w.pgc1->count(); ++tab) {
        w.pgc1->setCurrentIndex(tab);
        // A page that has just become current gets its layout through events; sizes read before
        // they are handled could be stale.
        QCoreApplication::processEvents();
        for (QWidget* widget : w.pgc1->widget(tab)->findChildren<QWidget*>()) {
            if (!widget->isVisible()) {
                continue;
            }
            const bool captioned = qobject_cast<QLabel*>(widget) ||
                                   qobject_cast<QAbstractButton*>(widget) ||
                                   qobject_cast<QGroupBox*>(widget);
            if (captioned) {
                EXPECT_GE(widget->width(), widget->minimumSizeHint().width())
                    << widget->objectName().toStdString() << " on tab " << tab;
                EXPECT_GE(widget->height(), widget->minimumSizeHint().height())
                    << widget->objectName().toStdString() << " on tab " << tab;
            }
        }
    }
}

// The same size, and every channel of every pixel within rounding (premultiplied edges).
bool SamePicture(const QImage& a, const QImage& b) {
    // Sizes are compared in pixels, whatever the density. This has to come first, because the
    // loops read both pictures within the bounds of the first.
    if (a.size() != b.size()) {
        return false;
    }
    const QImage first = a.convertToFormat(QImage::Format_ARGB32);
    const QImage second = b.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            const QRgb p = first.pixel(x, y);
            const QRgb q = second.pixel(x, y);
            for (const int shift : {0, 8, 16, 24}) {
                // The shifts pick blue, green, red and alpha in turn. The casts to int come before
                // the subtraction, which in unsigned numbers would wrap round below zero. A
                // difference of 3, such as 100 and 103, passes; 4 does not.
                if (std::abs(static_cast<int>((p >> shift) & 0xFF) -
                             static_cast<int>((q >> shift) & 0xFF)) > 3) {
                    return false;
                }
            }
        }
    }
    return true;
}

// Runs at scale 1 and, as a second test run, with QT_SCALE_FACTOR=2: the pictures come in the
// screen's density, never enlarged from a smaller one.
TEST_F(WindowDesignTest, ThePicturesAreSharpAtTheScreensDensity) {
    TForm1& w = designed();
    const qreal density = w.devicePixelRatioF();
    // A copy of the pixmap, which stays as it is when the label gets another one with the change
    // of tab below.
    const QPixmap small = w.img1->pixmap();  // the client tab's
    EXPECT_EQ(small.devicePixelRatio(), density);
    // At density 1 this is 215 x 72 pixels, at density 2 it is 430 x 144.
    EXPECT_EQ(small.size(), (QSizeF(215, 72) * density).toSize());
    w.pgc1->setCurrentWidget(w.ts4);
    const QPixmap banner = w.img1->pixmap();
    EXPECT_EQ(banner.deviceIndependentSize(), QSizeF(577, 193));
    EXPECT_EQ(banner.devicePixelRatio(), density);
    EXPECT_EQ(banner.size(), (QSizeF(577, 193) * density).toSize());
    // At double density an arrow is the picture drawn for it, not the smaller one enlarged.
    const std::pair<QPushButton*, const char*> arrows[] = {
        {w.btn2, "left"}, {w.btn4, "right"}, {w.btn5, "up"}, {w.btn6, "down"}};
    for (const auto& [arrow, direction] : arrows) {
        // The ratio is given here rather than taken from the screen, so the 64 x 64 pixels are
        // asked for in the run at scale 1 too.
        const QImage shown = arrow->icon().pixmap(QSize(32, 32), 2.0).toImage();
        const QImage drawn(QStringLiteral(":/velmora/arrow-%1@2x.png").arg(direction));
        // A picture missing from the resources loads as a null image; it is reported as such here,
        // not as a difference.
        ASSERT_FALSE(drawn.isNull()) << direction;
        EXPECT_TRUE(SamePicture(shown, drawn)) << direction;
    }
    EXPECT_FALSE(w.windowIcon().isNull());
    // availableSizes() lists the sizes the icon holds. Asking for a pixmap would prove less, since
    // a larger picture is scaled down to fit.
    EXPECT_TRUE(w.windowIcon().availableSizes().contains(QSize(64, 64)));
}

}  // namespace
}  // namespace velmora::test
