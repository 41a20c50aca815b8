#include "app/WindowTexts.h"

#include <QRegularExpression>

#include "app/UiText.h"
#include "client/JoinLink.h"

namespace fs = std::filesystem;

namespace velmora {

QString AppFolderGoneText(const std::string& reason) {
    return QStringLiteral(
               "Папка, из которой запущена программа, больше не существует (%1). Запустите "
               "программу из папки с её файлами.\n"
               "The folder the launcher was started in no longer exists (%1). Start it from the "
               "folder that holds its files.")
        .arg(QString::fromStdString(reason));
}

QString SettingsFileMissingText(const fs::path& file) {
    const QString name = PathToUi(file);
    return QStringLiteral("Не найден файл настроек %1\nThe settings file %1 was not found.")
        .arg(name);
}

QString SettingsFileUnreadableText(const fs::path& file, const std::string& reason) {
    // Both values go into one arg call, which fills the places in a single pass. With chained
    // calls, a "%2" inside the path would be taken for the reason's place.
    return QStringLiteral(
               "Файл настроек %1 не удаётся прочитать: %2.\n"
               "The settings file %1 cannot be read: %2.")
        .arg(PathToUi(file), QString::fromStdString(reason));
}

QString LanguageFileMissingText(std::string_view languageFile) {
    return QStringLiteral("Не найден файл языка (language file not found):") + QLatin1Char(' ') +
           ToUi(languageFile);
}

// " Port : " gives "Port"; a caption of colons alone gives an empty name.
QString FieldName(QString caption) {
    caption = caption.trimmed();
    while (caption.endsWith(QLatin1Char(':'))) {
        caption.chop(1);
    }
    return caption.trimmed();
}

// Repeats the Russian text of NoServerTicked in kWindowTexts; a change to one does not reach the
// other.
QString NoServerTickedText() {
    return QStringLiteral("Ошибка! Выберите в списке хотя бы один сервер (поставить галочку)");
}

QString LauncherUnreachableText(const std::string& reason) {
    return QStringLiteral(
               "Velmora уже запущена из этой папки. Её окно не вызвать: лаунчерам негде "
               "встретиться, ведь нельзя использовать ни папку velmora-<номер пользователя> во "
               "временной папке (её мог занять другой пользователь), ни папку run в папке "
               "состояния (%1). Перейдите к её окну сами.\n"
               "Velmora already runs from this folder. Its window cannot be brought forward: "
               "launchers have nowhere to meet, as neither velmora-<user number> in the temporary "
               "folder (which another user may hold) nor run in the state folder can be used "
               "(%1). Go to its window yourself.")
        .arg(QString::fromStdString(reason));
}

QString LauncherNotAnsweringText() {
    return QStringLiteral(
        "Velmora уже запущена из этой папки, но не отвечает. Дождитесь её окна или закройте её и "
        "запустите снова.\n"
        "Velmora already runs from this folder but does not answer. Wait for its window, or end "
        "it and start again.");
}

LauncherArguments ReadLauncherArguments(const QStringList& arguments) {
    if (arguments.isEmpty()) {
        return {};
    }
    if (arguments.size() == 1 && client::LooksLikeJoinLink(arguments.front().toStdString())) {
        return {arguments.front(), {}};
    }
    QString given = arguments.join(QLatin1Char(' '));
    if (given.size() > 200) {
        given = given.left(200) + QChar(0x2026);
    }
    return {{},
            QStringLiteral("Velmora принимает только одну ссылку на сервер "
                           "(velmora://join/АДРЕС:ПОРТ), а не это: %1\n"
                           "Velmora takes one server link (velmora://join/ADDRESS:PORT) and "
                           "nothing else, not this: %1")
                .arg(given)};
}

// A language's example of a game folder is a Windows path; on Linux the game is in a Wine
// prefix, where the same folder is under ~/.wine/drive_c.
QString ExamplePathsOfThisSystem(QString text) {
#ifndef Q_OS_WIN
    static const QRegularExpression windowsPath(QStringLiteral("\\b[A-Za-z]:\\\\([^\\s():,;]*)"));
    QRegularExpressionMatch found;
    while ((found = windowsPath.match(text)).hasMatch()) {
        QString rest = found.captured(1);
        rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
        text.replace(found.capturedStart(), found.capturedLength(),
                     QStringLiteral("~/.wine/drive_c/") + rest);
    }
#endif
    return text;
}

}  // namespace velmora
