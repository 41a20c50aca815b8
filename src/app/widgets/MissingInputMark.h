#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QWidget;

namespace velmora {

// Shows at a field that an input is missing: a red frame round it and a line of text just below
// it, over what is there, until the field changes or takes other input. The window's message box
// says it as well; this shows where.
class MissingInputMark : public QObject {
    Q_OBJECT

public:
    explicit MissingInputMark(QWidget& window);

    void show(QWidget& field, const QString& text);
    void clear();
    // The field marked now, and the line said; null and empty when none is.
    QWidget* field() const { return field_; }
    QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QWidget& window_;
    QLabel* line_;
    QWidget* field_ = nullptr;
    QString fieldStyle_;  // the field's own style sheet, put back when the mark goes
};

}  // namespace velmora
