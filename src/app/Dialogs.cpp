/*
 * Puts the program's messages, questions, pickers and notifications on the screen with Qt's own
 * widgets. The message boxes, the password prompt and the two pickers block until the user has
 * answered, and take owner_ as their parent window; a cancelled prompt or picker comes back as an
 * empty optional. notify() does not wait for the user, and keeps its tray icon for later calls.
 */
#include "app/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSystemTrayIcon>

namespace velmora {

void QtDialogs::showMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, owner_);
    box.exec();
}

bool QtDialogs::askYesNo(const QString& text) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No, owner_);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    // Closing the box or pressing Escape counts as the escape button, so both give false.
    return box.exec() == QMessageBox::Yes;
}

void QtDialogs::showError(const QString& text) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, owner_);
    box.exec();
}

std::optional<QString> QtDialogs::askPassword(const QString& text) {
    bool accepted = false;
    const QString typed = QInputDialog::getText(owner_, QApplication::applicationDisplayName(),
                                                text, QLineEdit::Password, QString(), &accepted);
    // The flag tells a cancel from OK on an empty field, which returns an empty password instead.
    if (!accepted) {
        return std::nullopt;
    }
    return typed;
}

std::optional<QString> QtDialogs::browseFolder(const QString& title) {
    // On Windows the system's own folder picker, which players know from every other program.
    QFileDialog::Options options = QFileDialog::ShowDirsOnly;
#ifndef Q_OS_WIN
    options |= QFileDialog::DontUseNativeDialog;
#endif
    const QString folder = QFileDialog::getExistingDirectory(owner_, title, QString(), options);
    // Qt reports a cancelled picker as an empty path.
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    return QDir::toNativeSeparators(folder);
}

std::optional<QString> QtDialogs::browseFile(const QString& title) {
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

void QtDialogs::notify(const QString& title, const QString& text) {
    if (!tray_) {
        tray_ = new QSystemTrayIcon(QApplication::windowIcon(), owner_);
    }
    // A tray message needs a visible icon; showing it again later does no harm.
    tray_->show();
    tray_->showMessage(title, text, QSystemTrayIcon::Information);
}

}  // namespace velmora
