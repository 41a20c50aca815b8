#include "app/WindowTexts.h"

#include "app/UiText.h"

namespace fs = std::filesystem;

namespace velmora {

QString SettingsFileMissingText(const fs::path& file) {
    const QString name = PathToUi(file);
    return QStringLiteral("Не найден файл настроек %1\nThe settings file %1 was not found.")
        .arg(name);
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

QString UnreadablePasswordText() {
    return QStringLiteral(
        "Сохранённый пароль не удалось прочитать: он был защищён для другого пользователя или на "
        "другом компьютере. Введите его заново.\n"
        "A stored password could not be read: it was protected for another user or on another "
        "computer. Please type it again.");
}

}  // namespace velmora
