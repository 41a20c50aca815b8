#include "app/WindowTexts.h"

#include "app/UiText.h"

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
    return QStringLiteral(
               "Файл настроек %1 не удаётся прочитать: %2.\n"
               "The settings file %1 cannot be read: %2.")
        .arg(PathToUi(file), QString::fromStdString(reason));
}

QString LanguageFileMissingText(std::string_view languageFile) {
    return QStringLiteral("Не найден файл языка (language file not found):") + QLatin1Char(' ') +
           ToUi(languageFile);
}

QString LanguageGoneText(std::string_view language) {
    return QStringLiteral(
               "Файл языка «%1» больше не найден в папке программы; язык не изменён.\n"
               "The language file of \"%1\" is no longer in the program folder; the language stays "
               "as it was.")
        .arg(ToUi(language));
}

QString GameConfigNameText() {
    return QStringLiteral(
        "Имя копии fsgame.ltx должно отличаться от fsgame.ltx: иначе программа перепишет, а затем "
        "удалит собственный файл игры. Укажите другое имя на вкладке «Настройки программы».\n"
        "The copy of fsgame.ltx needs a name other than fsgame.ltx; otherwise the launcher would "
        "rewrite, and later delete, the game's own file. Enter another name on the Program "
        "settings tab.");
}

QString GameFolderForeignText(const QString& folder) {
    return QStringLiteral(
               "Путь к папке «%1» нельзя передать игре: в нём есть знаки, которых нет в кодовой "
               "странице Windows-1251, или обратная косая черта в имени папки. Переименуйте "
               "папку или перенесите игру.\n"
               "The game cannot be given the path \"%1\": it holds characters outside the "
               "Windows code page 1251, or a backslash inside a folder name. Rename the folder or "
               "move the game.")
        .arg(folder);
}

QString UnreadablePasswordText() {
    return QStringLiteral(
        "Сохранённый пароль не удалось прочитать: он был защищён для другого пользователя или на "
        "другом компьютере. Введите его заново.\n"
        "A stored password could not be read: it was protected for another user or on another "
        "computer. Please type it again.");
}

QString RefusedKeyFileText(const QString& keyFile) {
    return QStringLiteral(
               "Сохранённые пароли не прочитаны: файл ключа %1 не используется, потому что он "
               "принадлежит другому пользователю или его могут читать другие. Сделайте его "
               "доступным только себе (chmod 600 \"%1\") и перезапустите программу, или удалите "
               "его и введите пароли заново.\n"
               "The stored passwords could not be read: the key file %1 is not used, because it "
               "belongs to another user or others may read it. Make it readable by you alone "
               "(chmod 600 \"%1\") and start the launcher again, or delete it and type the "
               "passwords again.")
        .arg(keyFile);
}

namespace {

QString FieldName(const QString& caption) {
    QString name = caption.trimmed();
    if (name.endsWith(QLatin1Char(':'))) {
        name.chop(1);
    }
    return name;
}

}  // namespace

QString FieldErrorText(const QString& field, const char* error) {
    return QStringLiteral("«%1»: %2").arg(FieldName(field), QString::fromUtf8(error));
}

QString NoServerTickedText(bool russianWindow) {
    return russianWindow
               ? QStringLiteral("Ошибка! Выберите в списке хотя бы один сервер (поставить галочку)")
               : QStringLiteral("Error! Tick at least one server in the list.");
}

QString WineMissingText() {
    return QStringLiteral(
        "Игра запускается через Wine, но он не найден (нет команды wine или wine64). Установите "
        "Wine, например: sudo apt install wine\n"
        "The game is started through Wine, which was not found (no wine or wine64 command). "
        "Install it, for example: sudo apt install wine");
}

QString LauncherNotAnsweringText() {
    return QStringLiteral(
        "Velmora уже запущена из этой папки, но не отвечает. Дождитесь её окна или закройте её и "
        "запустите снова.\n"
        "Velmora already runs from this folder but does not answer. Wait for its window, or end "
        "it and start again.");
}

}  // namespace velmora
