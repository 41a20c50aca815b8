/*
 * Keeps an integer and the text of a spin box in step, in two directions. Typing goes through
 * onTextEdited(), which updates the value but leaves the text and the limits alone, so that a
 * number can be typed digit by digit. Program changes, arrows and the end of editing clamp the
 * value and rewrite the text where needed. All paths store through changeValue(), the one place
 * that emits valueChanged.
 */
#include "app/widgets/SpinEdit.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <limits>

namespace velmora {

SpinEdit::SpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
    setKeyboardTracking(true);
    showValue();
    connect(lineEdit(), &QLineEdit::textEdited, this, &SpinEdit::onTextEdited);
    connect(this, &QAbstractSpinBox::editingFinished, this, &SpinEdit::bringInsideLimits);
}

void SpinEdit::setMinimum(int minimum) {
    minimum_ = minimum;
    setValue(value_);
}

void SpinEdit::setMaximum(int maximum) {
    maximum_ = maximum;
    setValue(value_);
}

void SpinEdit::setValue(int value) {
    changeValue(clamped(value));
    // Runs even when the value did not change, to replace leftover text such as "007". Setting the
    // text from code does not emit textEdited, so this does not come back through onTextEdited().
    showValue();
}

QValidator::State SpinEdit::validate(QString& input, int& /*pos*/) const {
    // An empty text or a lone sign must be accepted, or the user could not clear the field or
    // begin a negative number.
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]*$"));
    return wholeNumber.match(input).hasMatch() ? QValidator::Acceptable : QValidator::Invalid;
}

void SpinEdit::stepBy(int steps) {
    // The sum is made in 64 bits, so a step up from the largest int is clamped instead of
    // overflowing. With a maximum of 100 and 150 typed, one step down gives 149, which becomes
    // 100.
    setValue(clamped(static_cast<qint64>(value_) + steps));
    selectAll();
}

QSize SpinEdit::sizeHint() const {
    // Room for the widest number the field can hold, plus the arrows.
    const QFontMetrics metrics(font());
    const QString widest =
        hasLimits() ? (QString::number(minimum_).size() > QString::number(maximum_).size()
                           ? QString::number(minimum_)
                           : QString::number(maximum_))
                    : QStringLiteral("-00000");
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const QSize text(metrics.horizontalAdvance(widest + QLatin1Char(' ')) + 4,
                     lineEdit()->sizeHint().height());
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option, text, this);
}

QSize SpinEdit::minimumSizeHint() const { return sizeHint(); }

QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const {
    if (!hasLimits()) {
        return StepUpEnabled | StepDownEnabled;
    }
    StepEnabled enabled = StepNone;
    if (value_ < maximum_) {
        enabled |= StepUpEnabled;
    }
    if (value_ > minimum_) {
        enabled |= StepDownEnabled;
    }
    return enabled;
}

void SpinEdit::focusOutEvent(QFocusEvent* event) {
    QAbstractSpinBox::focusOutEvent(event);
    bringInsideLimits();
}

void SpinEdit::onTextEdited(const QString& text) {
    bool isNumber = false;
    const qint64 typed = text.toLongLong(&isNumber);
    const bool fits = isNumber && typed >= std::numeric_limits<int>::min() &&
                      typed <= std::numeric_limits<int>::max();
    // A number too large for an int, such as 3000000000, reads as the minimum, just like text that
    // is no number.
    changeValue(fits ? static_cast<int>(typed) : minimum_);
}

void SpinEdit::bringInsideLimits() {
    changeValue(clamped(value_));
    // Text that already matches is left alone, which keeps the cursor where it is.
    if (lineEdit()->text() != QString::number(value_)) {
        showValue();
    }
}

int SpinEdit::clamped(qint64 value) const {
    if (hasLimits()) {
        value = std::clamp<qint64>(value, minimum_, maximum_);
    }
    return static_cast<int>(std::clamp<qint64>(value, std::numeric_limits<int>::min(),
                                               std::numeric_limits<int>::max()));
}

void SpinEdit::showValue() { lineEdit()->setText(QString::number(value_)); }

void SpinEdit::changeValue(int value) {
    if (value == value_) {
        return;
    }
    // Stored before the signal, so a slot that calls value() sees the new number.
    value_ = value;
    emit valueChanged(value_);
}

}  // namespace velmora
