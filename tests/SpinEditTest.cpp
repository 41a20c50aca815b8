/*
 * Drives a SpinEdit by keyboard, focus and setValue and checks how its value, its text and its
 * valueChanged signals follow. A number being typed may lie outside the limits; leaving the field,
 * pressing Return or setting the value from the program brings it inside. Each test builds its own
 * Spin, whose constructor sets the limits before the value so that the start value is not cut by
 * the widget's initial range.
 */
#include "app/widgets/SpinEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct Spin {
    explicit Spin(int minimum, int maximum, int value) {
        edit.setMinimum(minimum);
        edit.setMaximum(maximum);
        edit.setValue(value);
    }
    void type(const QString& text) {
        edit.lineEdit()->selectAll();
        // Typing no keys would leave the selected old text in place, so an empty text is made with
        // Delete.
        if (text.isEmpty()) {
            QTest::keyClick(edit.lineEdit(), Qt::Key_Delete);
        } else {
            QTest::keyClicks(edit.lineEdit(), text);
        }
    }
    void leave() {
        // The event goes straight to the widget, so the test needs no shown or active window.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&edit, &out);
    }
    SpinEdit edit;
};

TEST(SpinEditTest, ATypedValueCountsAsTypedUntilTheFieldIsLeft) {
    Spin spin(1, 2000, 2000);
    QSignalSpy changes(&spin.edit, &SpinEdit::valueChanged);
    spin.type("5000");
    EXPECT_EQ(spin.edit.value(), 5000);
    spin.leave();
    EXPECT_EQ(spin.edit.value(), 2000);
    EXPECT_EQ(spin.edit.lineEdit()->text(), "2000");
    // 5, 50, 500, 5000, then back to 2000: one signal per change of the value.
    ASSERT_EQ(changes.size(), 5);
    EXPECT_EQ(changes.last().at(0).toInt(), 2000);
}

TEST(SpinEditTest, TextThatIsNotANumberReadsAsTheLowerLimit) {
    struct Case {
        int minimum, maximum, start;
        QString typed;
        int whileTyping, afterLeaving;
    };
    // With 0 to 180, "-7" reads as -7 while typed and becomes 0 on leaving; equal limits of 0 and
    // 0 mean no limits, so -40000 stays.
    const Case cases[] = {
        {1, 2000, 2000, "", 1, 1},  // emptying the maximum ping stores 1
        {1, 32, 20, "-", 1, 1},
        {-1, 3600, 20, "", -1, -1},
        {0, 0, 15, "", 0, 0},  // no limits: reads as 0
        {0, 0, 15, "-40000", -40000, -40000},
        {0, 32, 32, "0", 0, 0},
        {0, 180, 3, "-7", -7, 0},
    };
    for (const auto& c : cases) {
        Spin spin(c.minimum, c.maximum, c.start);
        spin.type(c.typed);
        EXPECT_EQ(spin.edit.value(), c.whileTyping) << c.typed.toStdString();
        spin.leave();
        EXPECT_EQ(spin.edit.value(), c.afterLeaving) << c.typed.toStdString();
        EXPECT_EQ(spin.edit.lineEdit()->text(), QString::number(c.afterLeaving));
    }
}

TEST(SpinEditTest, ReturnArrowsAndTheProgramStayWithinTheLimits) {
    Spin spin(1, 32, 31);
    QSignalSpy changes(&spin.edit, &SpinEdit::valueChanged);
    QTest::keyClick(&spin.edit, Qt::Key_Up);
    // The first press goes from 31 to 32; this one is already at the limit and must not signal.
    QTest::keyClick(&spin.edit, Qt::Key_Up);
    EXPECT_EQ(spin.edit.value(), 32);
    EXPECT_EQ(changes.size(), 1);

    spin.edit.setValue(99);
    EXPECT_EQ(spin.edit.value(), 32);
    EXPECT_EQ(changes.size(), 1) << "no change, no signal";
    spin.edit.setValue(-5);
    EXPECT_EQ(spin.edit.value(), 1);

    spin.type("77");
    QTest::keyClick(spin.edit.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(spin.edit.value(), 32);

    spin.type("12a");  // letters are refused as they are typed
    EXPECT_EQ(spin.edit.lineEdit()->text(), "12");
}

}  // namespace
}  // namespace velmora
