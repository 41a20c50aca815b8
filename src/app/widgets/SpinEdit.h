#pragma once

#include <QAbstractSpinBox>
#include <QVariant>

namespace velmora {

// A whole-number field with arrows. While the user types, its value is the typed number, even
// beyond a limit; a text that is not a whole number reads as the lower limit. Leaving the field,
// pressing Return, the arrows and values set by the program bring the value inside the limits.
// With both limits 0 the field has no limits, and a text that is not a number reads as 0.
// valueChanged is emitted for every change of the value, typed or set by the program.
class SpinEdit : public QAbstractSpinBox {
    Q_OBJECT
    // The limits as the accessibility layer reads them: none (an invalid value) for a field
    // without limits, where both are 0.
    Q_PROPERTY(QVariant minimum READ accessibleMinimum)
    Q_PROPERTY(QVariant maximum READ accessibleMaximum)
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged USER true)

public:
    explicit SpinEdit(QWidget* parent = nullptr);

    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    void setMinimum(int minimum);
    void setMaximum(int maximum);
    bool hasLimits() const { return minimum_ != 0 || maximum_ != 0; }
    QVariant accessibleMinimum() const { return hasLimits() ? QVariant(minimum_) : QVariant(); }
    QVariant accessibleMaximum() const { return hasLimits() ? QVariant(maximum_) : QVariant(); }

    // The text field, for tests that type into it.
    using QAbstractSpinBox::lineEdit;

    int value() const { return value_; }
    void setValue(int value);

    QValidator::State validate(QString& input, int& pos) const override;
    void stepBy(int steps) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void valueChanged(int value);

protected:
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void onTextEdited(const QString& text);
    void bringInsideLimits();
    int clamped(qint64 value) const;
    void showValue();
    void changeValue(int value);

    int minimum_ = 0;
    int maximum_ = 0;
    int value_ = 0;
};

}  // namespace velmora
