/*
 * Puts the program's messages, questions, prompts and file pickers on screen as Qt dialogs over
 * one owner window, and hands desktop notifications on. Messages, errors and yes/no questions go
 * through ShowBox, while a choice builds its own box because its buttons carry the caller's
 * captions. Password and text prompts share askLine. These dialogs block the caller in a nested
 * event loop until the user closes them, whereas notify returns without waiting for an answer.
 * Dismissing a question yields its negative answer: No, the last choice, or nullopt.
 */
#include "app/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/DesktopNotifications.h"

namespace velmora {

namespace {

// A message box whose text is shown as it stands: a server's name in it is no markup.
int ShowBox(QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons,
            QWidget* owner, QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
            QMessageBox::StandardButton escapeButton = QMessageBox::NoButton) {
    QMessageBox box(icon, QApplication::applicationDisplayName(), text, buttons, owner);
    // Qt's default format guesses from the text whether it is markup, so it is fixed before the
    // box is shown.
    box.setTextFormat(Qt::PlainText);
    // NoButton leaves the choice to Qt; a box with a single OK button closes on Escape without
    // being told.
    if (defaultButton != QMessageBox::NoButton) {
        box.setDefaultButton(defaultButton);
    }
    if (escapeButton != QMessageBox::NoButton) {
        box.setEscapeButton(escapeButton);
    }
    return box.exec();
}

}  // namespace

QtDialogs::QtDialogs(QWidget* owner) : owner_(owner) {}

// Defined here, where DesktopNotifications is a complete type, as the unique_ptr needs to delete
// it.
QtDialogs::~QtDialogs() = default;

void QtDialogs::doShowMessage(const QString& text) {
    ShowBox(QMessageBox::NoIcon, text, QMessageBox::Ok, owner_);
}

bool QtDialogs::doAskYesNo(const QString& text) {
    // Enter answers Yes; Escape or closing the box answers No.
    return ShowBox(QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, owner_,
                   QMessageBox::Yes, QMessageBox::No) == QMessageBox::Yes;
}

int QtDialogs::doAskChoice(const QString& text, const QStringList& choices) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                    QMessageBox::NoButton, owner_);
    box.setTextFormat(Qt::PlainText);
    QList<QAbstractButton*> buttons;
    for (qsizetype i = 0; i < choices.size(); ++i) {
        // Roles let the platform arrange the buttons: three choices get Yes, Action and No, while
        // a lone choice gets Yes.
        const auto role = i == 0                    ? QMessageBox::YesRole
                          : i == choices.size() - 1 ? QMessageBox::NoRole
                                                    : QMessageBox::ActionRole;
        buttons << box.addButton(choices[i], role);
    }
    if (!buttons.isEmpty()) {
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
        box.setEscapeButton(buttons.last());
    }
    box.exec();
    // The answer is the position in choices, whatever order the buttons appear in. exec's own
    // result is no use here, since it is opaque for custom buttons. With no choices, Qt supplies
    // an OK button that is not in the list, so the result is 0 - 1 = -1.
    const auto chosen = buttons.indexOf(box.clickedButton());
    return chosen >= 0 ? static_cast<int>(chosen) : static_cast<int>(choices.size()) - 1;
}

void QtDialogs::doShowError(const QString& text) {
    ShowBox(QMessageBox::Critical, text, QMessageBox::Ok, owner_);
}

// A question and a masked field, OK and Cancel: the question names the server, whose name is
// shown as it stands.
std::optional<QString> QtDialogs::doAskPassword(const QString& text) {
    return askLine(text, {}, true);
}

std::optional<QString> QtDialogs::doAskText(const QString& text, const QString& initial) {
    return askLine(text, initial, false);
}

// A question with a field for its answer, the question as plain text.
std::optional<QString> QtDialogs::askLine(const QString& text, const QString& initial,
                                          bool masked) {
    QDialog dialog(owner_);
    dialog.setWindowTitle(QApplication::applicationDisplayName());
    auto* question = new QLabel(text, &dialog);
    question->setTextFormat(Qt::PlainText);
    question->setWordWrap(true);
    auto* field = new QLineEdit(initial, &dialog);
    field->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    // Typing replaces the initial text at once.
    field->selectAll();
    field->setAccessibleName(text);
    question->setBuddy(field);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(question);
    layout->addWidget(field);
    layout->addWidget(buttons);
    field->setFocus();
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // OK on an empty field gives an empty string, which callers can tell from the nullopt of
    // Cancel.
    return field->text();
}

std::optional<QString> QtDialogs::doBrowseFolder(const QString& title) {
    // On Windows the system's own folder picker, which players know from every other program.
    QFileDialog::Options options = QFileDialog::ShowDirsOnly;
#ifndef Q_OS_WIN
    options |= QFileDialog::DontUseNativeDialog;
#endif
    const QString folder = QFileDialog::getExistingDirectory(owner_, title, QString(), options);
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    // Qt returns forward slashes; on Windows C:/Games becomes C:\Games, elsewhere the path is
    // unchanged.
    return QDir::toNativeSeparators(folder);
}

std::optional<QString> QtDialogs::doBrowseFile(const QString& title) {
    QFileDialog::Options options;
#ifndef Q_OS_WIN
    options |= QFileDialog::DontUseNativeDialog;
#endif
    const QString file =
        QFileDialog::getOpenFileName(owner_, title, QString(), QString(), nullptr, options);
    if (file.isEmpty()) {
        return std::nullopt;
    }
    return QDir::toNativeSeparators(file);
}

void QtDialogs::notify(const QString& title, const QString& text, NotificationAction action) {
    // Made at the first notification and then kept, because the service's replies and clicks
    // arrive later and need the object alive.
    if (!notifications_) {
        notifications_ = std::make_unique<DesktopNotifications>();
    }
    notifications_->show(title, text, std::move(action));
}

}  // namespace velmora
