/*
 * Holds the built-in Russian and English wording of the window's texts, and turns a key written in
 * the source into a row number while compiling. A literal such as "RefusedKeyFile" becomes a
 * TextKey, whose constructor searches kWindowTexts inside the compiler, so a misspelt key stops
 * the build and the program carries just an index. At run time index() and text() lead back to the
 * row without a search or a bounds check. Table, count and indices agree through row order alone.
 * Everything here is constant, so it needs no setup and can be read from several threads at once.
 */
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

namespace velmora {

// The window's own texts beyond the captions and messages of a language file's positioned lines.
// Each is a line "Key=Text" of the language file's section Texts, found by its marker "Key=";
// the text is not trimmed, and "\n" in it is a line break. A file without the line gives the
// text below: Russian in the Russian window, English in any other.
struct WindowText {
    // Written without the "=" that its marker adds. Because the marker includes that sign,
    // "Refresh" cannot be taken for "RefreshTip" or "RefreshNever", where a letter follows
    // instead. The same spelling is needed here, in the source that uses the key and in the
    // language files. After a rename here the compiler points out each TextKey literal left
    // behind, but nothing points out an old line in a language file: it is no longer found, and
    // the window goes back to the built-in wording.
    std::string_view key;
    // Like the other two members, a view of a string literal, which lives as long as the program,
    // so copies of the view may be kept. Its size() counts bytes, not letters: with UTF-8 as the
    // compiler's literal encoding, the "Да" of ChoiceYes is 4 bytes long, against 3 for "Yes".
    // ToUi in UiText.h reads its argument as code page 1251 and is therefore not the conversion
    // for literals compiled as UTF-8.
    std::string_view russian;
    // Has to carry the same %1, %2 markers as russian, because a caller fills in one set of values
    // whichever language is shown. An extra marker would stay visible in the window, and
    // QString::arg drops a value it finds no marker for. If a row leaves this member out, it
    // becomes an empty view without a compile error, so a lost comma matters: "Обновить" "Refresh"
    // would be one Russian text and no English one. Rows that read alike in both languages, such
    // as FieldError and CountryLan, still give the text twice, since neither member stands in for
    // the other.
    std::string_view english;
};

// QString::arg fills the lowest marker number first, wherever it occurs: RefusedKeyFile names the
// file twice with %1 and takes one arg(), and StatusGameStarted has %2 before %1. A bare % stays
// plain text as long as no digit follows, as in the "% !" of ErrorScriptNameCharacter. Spaces at
// the ends belong to the text: " ms" and "; %1 did not answer" are worded to follow something
// else. In ErrorFileOpen %2 comes straight after the full stop, so its value has to bring its own
// space. Long texts are adjacent literals joined by the compiler, which adds no space at the seam.
inline constexpr WindowText kWindowTexts[] = {
    {"SearchPortTaken",
     "UDP-порт %1 занят другой программой, поэтому поиск серверов не работает. Закройте её и "
     "запустите Velmora снова. (%2)",
     "UDP port %1 is held by another program, so the server search cannot work. Close that program "
     "and start Velmora again. (%2)"},
    {"AddressNotUnderstood",
     "%1: «%2» — не IP-адрес и не имя хоста. Введите, например, 192.168.0.10, 192.168.0.10:5445 (с "
     "портом запросов) или server.example.org.",
     "%1: \"%2\" is neither an IPv4 address nor a host name. Enter, for example, 192.168.0.10, "
     "192.168.0.10:5445 (with the query port) or server.example.org."},
    {"JoinSilentQuestion", "Сервер «%1» не ответил на запрос. Всё равно подключиться к %2?",
     "The server \"%1\" has not answered. Join %2 anyway?"},
    {"JoinServerGone", "Сервера «%1» больше нет в списке: подключение отменено.",
     "The server \"%1\" is no longer in the list: not joined."},
    {"JoinPasswordQuestion",
     "Сервер «%1» требует пароль. Введите его:", "The server \"%1\" needs a password. Enter it:"},
    {"JoinStaleQuestion", "Сервер «%1» не ответил на последнее обновление. Всё равно подключиться?",
     "The server \"%1\" did not answer the latest refresh. Join anyway?"},
    {"JoinFullQuestion", "На сервере «%1» нет свободных мест (%2). Всё равно подключиться?",
     "The server \"%1\" is full (%2). Join anyway?"},
    {"StatusWineMissing", "Ничего не запущено: Wine не найден.",
     "Nothing was started: Wine was not found."},
    {"StatusNotStarted", "Не удалось запустить %1.", "%1 could not be started."},
    {"StatusServerStarted", "Сервер «%1» запущен в %2.", "Started the server \"%1\" at %2."},
    {"StatusServerStartedPort", "Сервер «%1» запущен в %2, порт %3.",
     "Started the server \"%1\" at %2, port %3."},
    {"StatusGameStarted", "Игра запущена в %2: подключение к %1.",
     "Started the game at %2, joining %1."},
    {"StatusServerEnded", "Сервер «%1» завершил работу в %2.", "The server \"%1\" ended at %2."},
    {"StatusGameEnded", "Игра (подключение к %1) завершилась в %2.",
     "The game joining %1 ended at %2."},
    {"StatusServerEndedEarly", "Сервер «%1» завершился через %2 с после запуска, код %3.",
     "The server \"%1\" ended %2 s after it started, with status %3."},
    {"StatusGameEndedEarly",
     "Игра (подключение к %1) завершилась через %2 с после запуска, код %3.",
     "The game joining %1 ended %2 s after it started, with status %3."},
    {"StatusLogPlace", "Что написали Wine и игра: %1", "What Wine and the game wrote is in %1"},
    {"LogOpenQuestion", "Открыть журнал запуска?", "Open the log of the start?"},
    {"LogNotOpened", "Журнал не открылся. Он лежит здесь: %1",
     "The log did not open. It is here: %1"},
    {"ServerRunningQuestion", "Сервер «%1», запущенный в %2, ещё работает. Запустить ещё один?",
     "The server \"%1\" started at %2 is still running. Start another one?"},
    {"FieldNotNumber", "«%1»: здесь нужно число, например 1.0, а не «%2».",
     "%1: this takes a number such as 1.0, not \"%2\"."},
    {"FieldNotPort", "«%1»: порт — это число от 0 до 65535, а не «%2».",
     "%1: a port is a number from 0 to 65535, not \"%2\"."},
    {"NumberFieldTip", "Число, например 1.0", "A number such as 1.0"},
    {"PortFieldTip", "Порт — число от 0 до 65535", "A port is a number from 0 to 65535"},
    {"FilterHideFull", "Скрыть полные", "Hide full"},
    {"FilterHideEmpty", "Скрыть пустые", "Hide empty"},
    {"FilterHideLocked", "Скрыть с паролем", "Hide locked"},
    {"FilterPingUpTo", "Пинг до", "Ping up to"},
    {"FilterPingAny", "любой", "any"},
    {"UnitMilliseconds", " мс", " ms"},
    {"FilterTextHint", "Имя или карта", "Name or map"},
    {"FilterTextTip", "Найти в имени сервера или карте", "Find in the server's name or map"},
    {"FilterPlayerHint", "Игрок", "Player"},
    {"FilterPlayerTip", "Показать серверы, где играет игрок", "Show the servers a player is on"},
    {"ListRefreshLabel", "Обновлять весь список каждые", "Refresh the whole list every"},
    {"RefreshNever", "никогда", "never"},
    {"UnitSeconds", " с", " s"},
    {"RowWaiting", "ждём ответа…", "waiting…"},
    {"RowNoReply", "нет ответа", "no reply"},
    {"RowNameNotFound", "имя не найдено", "name not found"},
    {"RowLastAnswer", "последний ответ в %1", "last answer at %1"},
    {"PingRoundTripTip", "Время ответа на запрос: эхо-запрос остался без ответа",
     "The query's round trip: no echo came back"},
    {"Refresh", "Обновить", "Refresh"},
    {"RefreshTip", "Запросить выбранные серверы заново", "Query the selected servers again"},
    {"DetailsPlayersTab", "Игроки", "Players"},
    {"DetailsRulesTab", "Настройки", "Rules"},
    {"DetailsPlayersName", "Игроки выбранного сервера", "Players of the selected server"},
    {"DetailsRulesName", "Настройки выбранного сервера", "Rules of the selected server"},
    {"FavouriteAddButton", "Добавить адрес", "Add address"},
    {"FavouriteAddressHint", "IP-адрес или имя", "IP address or name"},
    {"FavouriteAddressName", "Адрес избранного сервера", "Favourite's address"},
    {"FavouritesRefreshLabel", "Обновлять избранные каждые", "Refresh favourites every"},
    {"RulesKey", "Параметр", "Key"},
    {"RulesValue", "Значение", "Value"},
    {"ListFull",
     "В списке уже %1 серверов, больше он не принимает: ответы других серверов не показаны. Сузьте "
     "поиск.",
     "The list holds %1 servers, as many as it takes: replies from further servers are left out. "
     "Narrow the search."},
    {"WatchSilent", "Сервер «%1» молчит больше минуты: наблюдение прекращено.",
     "The server \"%1\" has been silent for over a minute: no longer watched."},
    {"SearchFound", "Поиск: найдено серверов: %1", "Search: %1 servers so far"},
    {"SearchProgress", "Поиск: ответили %1 из %2, ждём %3",
     "Search: %1 of %2 answered, %3 waiting"},
    {"SearchDone", "Серверов: %1 за %2 с", "%1 servers in %2 s"},
    {"SearchDoneSilent", "; не ответили: %1", "; %1 did not answer"},
    {"SearchDoneNameNotFound", "; имя не найдено", "; a name not found"},
    {"SearchDoneNamesNotFound", "; имён не найдено: %1", "; %1 names not found"},
    {"SearchDoneStopped", " (поиск остановлен)", " (search stopped)"},
    {"SearchStop", "Стоп", "Stop"},
    {"SearchStopTip", "Остановить поиск", "Stop the search"},
    {"NameNotFound", "Имя «%1» не найдено: %2", "The name \"%1\" was not found: %2"},
    {"WatchSlotFree", "На сервере «%1» освободилось место.",
     "A place is free on the server \"%1\"."},
    {"WatchStopButton", "Не следить (%1)", "Stop watching (%1)"},
    {"WatchStopButtonTip", "Перестать следить за полными серверами",
     "Stop watching the full servers"},
    {"WatchStopped", "Наблюдение за серверами прекращено.", "No server is watched any more."},
    {"MenuConnect", "Подключиться", "Connect"},
    {"MenuStopWatching", "Не следить за сервером", "Stop watching"},
    {"MenuTellWhenFree", "Сообщить, когда освободится место", "Tell me when a slot frees"},
    {"MenuJoinWhenFree", "Подключиться, когда освободится место", "Join when a slot frees"},
    {"MenuAddFavourite", "Добавить в избранные", "Add to favourites"},
    {"MenuCopyAddress", "Копировать адрес", "Copy address"},
    {"MenuCopyName", "Копировать имя", "Copy name"},
    {"ModesTip", "Используется в режимах: %1", "Used in the modes: %1"},
    {"SearchOffTip", "Поиск нужен, чтобы соединяться с найденными серверами: выберите «%1».",
     "The search is for joining the servers it finds: choose \"%1\"."},
    {"GameFolderAbove", "Папка игры — та, что выше: %1. Выберите её.",
     "The game folder is the one above it: %1. Choose that one."},
    {"GameConfigTaken",
     "Копия fsgame.ltx заняла бы место уже существующего файла «%1», который создала не программа: "
     "он был бы переписан, а потом удалён вместе с созданными файлами. Укажите другое имя копии на "
     "вкладке «Настройки программы».",
     "The copy of fsgame.ltx would take the place of the existing file \"%1\", which the launcher "
     "did not make: it would be rewritten, and later deleted with the created files. Enter another "
     "name for the copy on the Program settings tab."},
    {"HelpNotOpened", "Справка не открылась: файл %1 не читается (%2).",
     "The help did not open: the file %1 cannot be read (%2)."},
    {"HelpTitle", "Справка Velmora", "Velmora help"},
    {"HelpName", "Справка", "Help"},
    {"LanguageGone", "Файл языка «%1» больше не найден в папке программы; язык не изменён.",
     "The language file of \"%1\" is no longer in the program folder; the language stays as it "
     "was."},
    {"GameConfigName",
     "Имя копии fsgame.ltx должно отличаться от fsgame.ltx: иначе программа перепишет, а затем "
     "удалит собственный файл игры. Укажите другое имя на вкладке «Настройки программы».",
     "The copy of fsgame.ltx needs a name other than fsgame.ltx; otherwise the launcher would "
     "rewrite, and later delete, the game's own file. Enter another name on the Program settings "
     "tab."},
    {"GameFolderForeign",
     "Путь к папке «%1» нельзя передать игре: в нём есть знаки, которых нет в кодовой странице "
     "Windows-1251, или обратная косая черта в имени папки. Переименуйте папку или перенесите "
     "игру.",
     "The game cannot be given the path \"%1\": it holds characters outside the Windows code page "
     "1251, or a backslash inside a folder name. Rename the folder or move the game."},
    {"UnreadablePassword",
     "Сохранённый пароль не удалось прочитать: он был защищён для другого пользователя или на "
     "другом компьютере. Введите его заново.",
     "A stored password could not be read: it was protected for another user or on another "
     "computer. Please type it again."},
    {"RefusedKeyFile",
     "Сохранённые пароли не прочитаны: файл ключа %1 не используется, потому что он принадлежит "
     "другому пользователю или его могут читать другие. Сделайте его доступным только себе (chmod "
     "600 \"%1\") и перезапустите программу, или удалите его и введите пароли заново.",
     "The stored passwords could not be read: the key file %1 is not used, because it belongs to "
     "another user or others may read it. Make it readable by you alone (chmod 600 \"%1\") and "
     "start the launcher again, or delete it and type the passwords again."},
    {"NoServerTicked", "Ошибка! Выберите в списке хотя бы один сервер (поставить галочку)",
     "Error! Tick at least one server in the list."},
    {"WineMissing",
     "Игра запускается через Wine, но он не найден (нет команды wine или wine64). Установите Wine, "
     "например: sudo apt install wine",
     "The game is started through Wine, which was not found (no wine or wine64 command). Install "
     "it, for example: sudo apt install wine"},
    {"FieldError", "«%1»: %2", "«%1»: %2"},
    {"ColumnName", "Имя", "Name"},
    {"ColumnScore", "Очки", "Score"},
    {"ColumnDeaths", "Смерти", "Deaths"},
    {"ColumnPing", "Пинг", "Ping"},
    {"ColumnTeam", "Команда", "Team"},
    {"DetailsTeamsTab", "Команды", "Teams"},
    {"DetailsTeamsName", "Команды выбранного сервера", "Teams of the selected server"},
    {"RowNoPing", "н/д", "n/a"},
    {"StopServerButton", "Остановить сервер", "Stop the server"},
    {"StopGameButton", "Закрыть игру", "Stop the game"},
    {"StopServerQuestion",
     "Остановить сервер «%1», запущенный в %2? Игроки на нём будут отключены.",
     "Stop the server \"%1\" started at %2? Its players will be disconnected."},
    {"StopGameQuestion", "Закрыть игру (подключение к %1), запущенную в %2?",
     "Stop the game joining %1, started at %2?"},
    {"StatusServerStopping", "Сервер «%1» останавливается…", "Stopping the server \"%1\"…"},
    {"StatusGameStopping", "Игра (подключение к %1) закрывается…", "Stopping the game joining %1…"},
    {"StatusServerStopped", "Сервер «%1» остановлен в %2.", "The server \"%1\" was stopped at %2."},
    {"StatusGameStopped", "Игра (подключение к %1) закрыта в %2.",
     "The game joining %1 was stopped at %2."},
    {"WineGroup", "Wine", "Wine"},
    {"WineProgramLabel", "Программа Wine:", "Wine program:"},
    {"WineProgramHint", "автоматически: wine, затем wine64", "automatic: wine, then wine64"},
    {"WinePrefixLabel", "Префикс Wine:", "Wine prefix:"},
    {"WinePrefixHint", "из окружения или по умолчанию", "the environment's, or Wine's default"},
    {"WineBrowse", "Обзор", "Browse"},
    {"WineProgramTitle", "Программа Wine", "The Wine program"},
    {"WinePrefixTitle", "Папка префикса Wine", "The Wine prefix folder"},
    {"WineEnvironmentLabel", "Переменные окружения для игры (ИМЯ=значение, по одной в строке):",
     "Environment variables for the game (NAME=value, one a line):"},
    {"WineEnvironmentRefused", "Не используются строки: %1", "Lines not used: %1"},
    {"WineNotRunnable",
     "Выбранная программа Wine «%1» не найдена или не запускается. Выберите другую на вкладке "
     "«Настройки программы» или оставьте поле пустым.",
     "The chosen Wine program \"%1\" is not there or cannot be run. Choose another on the Program "
     "settings tab, or leave the field empty."},
    {"StatusWineNotRunnable", "Ничего не запущено: выбранная программа Wine не запускается.",
     "Nothing was started: the chosen Wine program cannot be run."},
    {"ErrorFileOpen", "Не удаётся открыть файл «%1».%2", "Cannot open file \"%1\".%2"},
    {"ErrorFileCreate", "Не удаётся создать файл «%1».%2", "Cannot create file \"%1\".%2"},
    {"ErrorListIndex", "Номер строки вне файла (%1): в файле меньше строк, чем нужно.",
     "List index out of bounds (%1): the file has fewer lines than needed."},
    {"ErrorNotANumber", "«%1» — не целое число.", "'%1' is not a valid integer value."},
    {"ErrorIniWrite", "Не удаётся записать в %1.%2", "Unable to write to %1.%2"},
    {"ErrorNameOutsideFolder",
     "Имя «%1» должно указывать на файл или папку внутри своей папки: без полного пути, буквы "
     "диска, косой черты в начале и части «..».",
     "The name \"%1\" has to name something inside its folder: it may not be a full path, start "
     "with a drive or a slash, or hold a \"..\" part."},
    {"ErrorCannotListen", "Не удаётся принимать ответы на UDP-порту %1: %2",
     "Cannot listen on UDP port %1: %2"},
    {"ErrorCannotSend", "Не удаётся отправить запрос на %1: %2", "Cannot send to %1: %2"},
    {"ErrorPortRange", "Порт %1 вне диапазона от 0 до 65535.",
     "The port %1 is outside 0 to 65535."},
    {"ErrorCommandLineUnwritable",
     "Командную строку нельзя записать для командного интерпретатора.",
     "The command line cannot be written for the command interpreter."},
    {"ErrorCommandLineTooLong",
     "Командная строка длиной %1 знаков, а интерпретатор принимает не больше %2. Сократите самые "
     "длинные поля.",
     "The command line is %1 characters long; the command interpreter takes at most %2. Shorten "
     "the longest fields."},
    {"ErrorCopyIsGameConfig",
     "Копия fsgame.ltx совпала бы с собственным fsgame.ltx игры: дайте ей другое имя.",
     "The copy of fsgame.ltx would be the game's own fsgame.ltx: give it another name."},
    {"ErrorCopyIsProgram",
     "Копия fsgame.ltx заняла бы место существующей программы %1: дайте ей другое имя.",
     "The copy of fsgame.ltx would be the existing program %1: give it another name."},
    {"ErrorCopyIsForeignFile",
     "Копия fsgame.ltx заняла бы место существующего файла %1, который создала не программа: дайте "
     "копии другое имя.",
     "The copy of fsgame.ltx would be the existing file %1, which the launcher did not make: give "
     "the copy another name."},
    {"ReplacedKeyFile",
     "Файл ключа паролей %1 был пуст или обрезан: программу прервали, когда она его создавала. "
     "Создан новый ключ, и пароли защищены им.",
     "The password key file %1 was empty or cut short: the launcher was stopped while it made it. "
     "A new key was made, and the passwords are protected with it."},
    {"PasswordNotStored", "Пароль не сохранён: файл ключа %1 не используется.",
     "The password was not stored: the key file %1 is not used."},
    {"StatusServerStillRuns",
     "Сервер «%1» остановлен не весь: ещё работает %2. Нажмите «Остановить сервер» снова или "
     "завершите это сами.",
     "The server \"%1\" did not stop entirely: %2 still runs. Press Stop the server again, or end "
     "it yourself."},
    {"StatusGameStillRuns",
     "Игра (подключение к %1) закрыта не вся: ещё работает %2. Нажмите «Закрыть игру» снова или "
     "завершите это сами.",
     "The game joining %1 did not stop entirely: %2 still runs. Press Stop the game again, or end "
     "it yourself."},
    {"ReasonNotARegularFile", "Это не обычный файл", "Not a regular file"},
    {"ErrorIniSectionName",
     "Имя раздела «%1» нельзя записать в ini-файл: в имени раздела не может быть «]» и переводов "
     "строки.",
     "The section name \"%1\" cannot be written to an ini file: a section name may not hold \"]\" "
     "or a line break."},
    {"ErrorIniKeyName",
     "Имя ключа «%1» нельзя записать в ini-файл: имя ключа не может быть пустым, содержать «=» или "
     "перевод строки и начинаться с «[» или «;».",
     "The key name \"%1\" cannot be written to an ini file: a key name may not be empty, hold "
     "\"=\" or a line break, or start with \"[\" or \";\"."},
    {"ErrorScriptNameCharacter",
     "Имя сценария «%1» не подходит: в нём есть %2, а в имени сценария не может быть ни одного из "
     "символов < > \" | ? * % ! и управляющих символов.",
     "The script name \"%1\" cannot be used: it holds %2, and a script's name may hold none of < > "
     "\" | ? * % ! or a control character."},
    {"ErrorScriptNameNotBatch",
     "Имя сценария «%1» не подходит: сценарий — это пакетный файл, и его имя оканчивается на .bat "
     "или .cmd.",
     "The script name \"%1\" cannot be used: a script is a batch file, and its name ends in .bat "
     "or .cmd."},
    {"ErrorScriptNameProgram",
     "Имя сценария «%1» не подходит: так называется существующая программа, которую сценарий затёр "
     "бы.",
     "The script name \"%1\" cannot be used: it names an existing program, which the script would "
     "overwrite."},
    {"ErrorTextBreaksTheLine",
     "Текст не может дойти до игры как есть: в нём есть %1, который закончил бы или разбил строку "
     "сценария.",
     "The text cannot reach the game as it stands: it holds %1, which would end or split the "
     "script's line."},
    {"ErrorTextNotInCodePage",
     "Текст не может дойти до игры в кодовой странице командного интерпретатора.",
     "The text cannot be passed to the game in the code page of the command interpreter."},
    {"ErrorTextNeedsCyrillic",
     "Текст не может дойти до игры как есть: в нём есть %1, а текст сверх простого ASCII игра "
     "получает только в кириллической кодовой странице, в которой она здесь не запускается. %2",
     "The text cannot reach the game as it stands: it holds %1, and the game gets text beyond "
     "plain ASCII only in a Cyrillic code page, which it does not run with here. %2"},
    {"ErrorTextCharacterNotInCodePage",
     "Текст не может дойти до игры как есть: в нём есть %1, а в кодовой странице, в которой "
     "командный интерпретатор читает сценарий, такого символа нет.",
     "The text cannot reach the game as it stands: it holds %1, which the code page the command "
     "interpreter reads the script in does not have."},
    {"AdviceCyrillicLinux",
     "Wine даёт игре такой текст только в кириллической локали, а ни одна не установлена. "
     "Установите её от имени root: apt-get install locales, затем выберите ru_RU.UTF-8 в "
     "dpkg-reconfigure locales. Дальше лаунчер сам запускает игру в ней, на каком бы языке ни был "
     "рабочий стол.",
     "Wine gives the game such text only in a Cyrillic locale, and none is installed. Install one "
     "as root: apt-get install locales, then choose ru_RU.UTF-8 in dpkg-reconfigure locales. The "
     "launcher then runs the game in it by itself, whatever the desktop's language."},
    {"AdviceCyrillicWindows",
     "Windows даёт программам такой текст, только когда язык программ, не поддерживающих Юникод, — "
     "русский или другой язык с кириллицей: Параметры, Время и язык, Язык и регион, "
     "Административные языковые параметры, Изменить язык системы.",
     "Windows gives programs such text only when its language for non-Unicode programs is Russian "
     "or another language written in Cyrillic: Settings, Time & Language, Language & region, "
     "Administrative language settings, Change system locale."},
    {"ErrorLinkedFile",
     "Лаунчер не записывает «%1»: это ссылка (на «%2»), а в папке игры лаунчер меняет только свои "
     "файлы и никогда то, на что ведёт ссылка. Уберите ссылку или выберите другое имя.",
     "The launcher does not write \"%1\": it is a link (to \"%2\"), and the launcher changes only "
     "its own files in the game folder, never what a link leads to. Remove the link, or choose "
     "another name."},
    {"ErrorLinkedFolder",
     "Лаунчер не записывает «%1»: папка на пути к нему, «%2», — ссылка (на «%3»), а в папке игры "
     "лаунчер меняет только свои файлы и никогда то, на что ведёт ссылка. Уберите ссылку или "
     "выберите другое имя.",
     "The launcher does not write \"%1\": \"%2\", a folder on its way, is a link (to \"%3\"), and "
     "the launcher changes only its own files in the game folder, never what a link leads to. "
     "Remove the link, or choose another name."},
    {"SearchInternet", "В Интернете", "On the Internet"},
    {"ServerListsTitle", "Списки серверов Интернета", "Internet server lists"},
    {"ServerListsLabel", "Источники, по одному в строке:", "Sources, one a line:"},
    {"ServerListsHint", "gamespy2://ХОСТ[:ПОРТ]/ИГРА?key=КЛЮЧ",
     "gamespy2://HOST[:PORT]/GAME?key=SECRET"},
    {"ServerListsRefused", "Не используются: %1", "Not used: %1"},
    {"ListLine", "строка %1 — %2", "line %1, %2"},
    {"ListLineUnknownKind", "неизвестный вид источника", "an unknown kind of source"},
    {"ListLineNoHost", "нет хоста", "no host"},
    {"ListLineBadPort", "порт — не число от 1 до 65535",
     "a port that is not a number from 1 to 65535"},
    {"ListLineNoGame", "нет игры после хоста", "no game after the host"},
    {"ListLineNoKey", "нет key=", "no key="},
    {"ListLineUnknownOption", "неизвестный параметр после «?»", "an unknown option after \"?\""},
    {"ListsProgress", "Списки: ответили %1 из %2, серверов: %3; ответили %4, ждём %5",
     "Lists: %1 of %2 answered, %3 servers; %4 answered, %5 waiting"},
    {"ListsDone", "Списки: ответили %1 из %2, серверов: %3",
     "Lists: %1 of %2 answered, %3 servers"},
    {"ListFailNotFound", "%1 не найден", "%1 not found"},
    {"ListFailRefused", "%1 отклонил соединение", "%1 refused the connection"},
    {"ListFailTimedOut", "%1 не ответил вовремя", "%1 did not answer in time"},
    {"ListFailSaid", "%1 ответил ошибкой «%2»", "%1 answered with the error \"%2\""},
    {"ListFailMalformed", "%1 прислал не список (неверный ключ?)",
     "%1 sent no list (a wrong key?)"},
    {"ListFailHttp", "%1: ошибка HTTP %2", "%1: HTTP error %2"},
    {"ListFailRedirects", "%1: больше 5 перенаправлений", "%1: more than 5 redirects"},
    {"ListFailInsecure", "%1 перенаправил с https на http", "%1 redirected from https to http"},
    {"ListFailTooLarge", "%1: список больше 8 МБ", "%1: a list over 8 MB"},
    {"ListFailTls", "%1 не прошёл проверку TLS: %2", "%1 failed TLS verification: %2"},
    {"ListFailUnreadable", "%1 не читается: %2", "%1 cannot be read: %2"},
    {"ListIncomplete", "%1: список неполный", "%1: the list is incomplete"},
    {"ListCut", "%1: взяты первые 65 536 серверов", "%1: its first 65,536 servers were taken"},
    {"ListsForbidden", "адресов, которых список называть не может, отброшено: %1",
     "addresses a list may not name, dropped: %1"},
    {"ListsLeftOut", "не вошло в список: %1", "left out of the full list: %1"},
    {"StandingFromList", "так сервер указан в списке", "as the server list has it"},
    {"ListsNotUsed", "строк списков без сервера: %1", "list entries naming no server: %1"},
    {"ListCachedUsed", ", взят его список от %1", ", its list of %1 used"},
    {"CountryLan", "LAN", "LAN"},
    {"FilterCountryAny", "Все страны", "All countries"},
    {"FilterCountryLabel", "Страна:", "Country:"},
    {"JoinButton", "&Войти на сервер", "&Join server"},
    {"JoinButtonTip", "Подключиться к серверу, выбранному в списке (или дважды щёлкните по нему)",
     "Join the server selected in the list (or double-click it)"},
    {"TickTip", "Отмеченный сервер — тот, к которому подключает «Соединиться»",
     "Connect joins the ticked server"},
    {"ListCounts", "показано серверов: %1 из %2 · игроков: %3",
     "%1 of %2 servers shown · %3 players"},
    {"EmptyListHint",
     "Нажмите «Поиск», чтобы найти серверы в своей сети, или добавьте список серверов Интернета в "
     "настройках программы.",
     "Press Search to find servers on your network, or add a list of Internet servers in the "
     "settings"},
    {"PasswordNeededTip", "Для входа нужен пароль", "A password is needed to join"},
    {"ServerFullTip", "Сервер полон", "The server is full"},
    {"WatchStarted", "Слежу за сервером «%1»: скажу, когда на нём освободится место.",
     "Watching \"%1\": you will be told when a slot is free."},
    {"WatchStartedJoin", "Слежу за сервером «%1»: войду, когда на нём освободится место.",
     "Watching \"%1\": you will join when a slot is free."},
    {"WatchedTip", "Слежу, когда освободится место", "Watched for a free slot"},
    {"ChoiceYes", "Да", "Yes"},
    {"ChoiceNo", "Нет", "No"},
    {"ChoiceWaitForSlot", "Ждать места", "Wait for a slot"},
    {"RuleHostname", "Имя сервера", "Host name"},
    {"RuleMapname", "Карта", "Map"},
    {"RuleGamever", "Версия игры", "Game version"},
    {"RuleNumplayers", "Игроков", "Players"},
    {"RuleMaxplayers", "Мест", "Places"},
    {"RuleGametype", "Тип игры", "Game type"},
    {"RuleGamemode", "Режим", "Mode"},
    {"RulePassword", "Пароль", "Password"},
    {"RuleHostport", "Порт игры", "Game port"},
    {"RuleDedicated", "Выделенный сервер", "Dedicated server"},
    {"MenuRemoveFavourite", "Убрать из избранного", "Remove from favourites"},
    {"MenuHideServer", "Скрыть этот сервер", "Hide this server"},
    {"HiddenServersTitle", "Скрытые серверы", "Hidden servers"},
    {"HiddenServersRestore", "Вернуть в список", "Restore to the list"},
    {"FriendsTitle", "Друзья", "Friends"},
    {"FriendsLabel",
     "Имена игроков, за которыми следить, по одному в строке: серверы, где они играют, выделены, а "
     "о друге, зашедшем на сервер из списка, скажет уведомление.",
     "Names of players to follow, one a line: the servers they play on are marked, and a "
     "notification says when a friend comes onto a listed server."},
    {"FriendsHereTip", "Здесь друзья: %1", "Friends here: %1"},
    {"FriendCame", "%1 играет на сервере «%2»", "%1 is playing on \"%2\""},
    {"NotificationJoin", "Войти", "Join"},
    {"FilterRecentOnly", "Недавние", "Recent"},
    {"FilterRecentOnlyTip", "Только последние %1 серверов, на которые вы заходили",
     "Only the last %1 servers you joined"},
    {"RecentJoinedTip", "Вы заходили сюда %1", "You joined it on %1"},
    {"LinkCarriesPassword",
     "Ссылка на сервер не может содержать пароль, поэтому она не открыта: %1",
     "A server link never carries a password, so this one was not opened: %1"},
    {"LinkNotAServer", "Это не ссылка на сервер (velmora://join/АДРЕС:ПОРТ): %1",
     "This is not a server link (velmora://join/ADDRESS:PORT): %1"},
    {"LinkAsking", "Опрашиваю сервер %1 из ссылки…", "Asking the server %1 from the link…"},
    {"LinkJoinQuestion", "Подключиться к серверу «%1» (%2) из ссылки?",
     "Join the server \"%1\" (%2) from the link?"},
    {"LinkJoinSilentQuestion", "Сервер %1 из ссылки не ответил. Всё равно подключиться к нему?",
     "The server %1 from the link did not answer. Join it all the same?"},
    {"MenuCopyLink", "Копировать ссылку на сервер", "Copy the server's link"},
    {"RestartServerBox", "Перезапускать сервер, если он остановится",
     "Restart the server when it stops"},
    {"RestartServerTip",
     "Упавший сервер запускается снова через 5 с, зависший (три минуты без ответа) — тоже; после "
     "трёх остановок за две минуты перезапуски прекращаются",
     "A server that crashes is started again after 5 s, one that hangs (three minutes without an "
     "answer) too; three ends within two minutes end the restarts"},
    {"RestartTimesLabel", "Перезапуск в:", "Restart at:"},
    {"RestartTimesHint", "например 05:00, 17:00", "such as 05:00, 17:00"},
    {"RestartTimesWrong", "Время перезапуска — часы и минуты через запятую, например 05:00, 17:00",
     "Restart times are hours and minutes separated by commas, such as 05:00, 17:00"},
    {"StatusServerRestarted", "Сервер «%1» запущен снова в %2 (запуск %3).",
     "The server \"%1\" was started again at %2 (start %3)."},
    {"StatusServerRestartPlanned",
     "Сервер «%1» остановился в %2; запускаю снова через 5 с (запуск %3).",
     "The server \"%1\" stopped at %2; starting it again in 5 s (start %3)."},
    {"StatusServerCrashLoop",
     "Сервер «%1» остановился трижды за две минуты: больше не перезапускаю.",
     "The server \"%1\" stopped three times within two minutes: it is not started again."},
    {"StatusServerHung", "Сервер «%1» не отвечает уже три минуты: перезапускаю.",
     "The server \"%1\" has not answered for three minutes: restarting it."},
    {"StatusServerWaitsForPlayers",
     "Перезапуск сервера «%1» по расписанию ждёт, пока на нём играют (%2), не дольше 30 минут.",
     "The scheduled restart of \"%1\" waits while players are on it (%2), 30 minutes at most."},
    {"StatusServerScheduledRestart", "Сервер «%1» перезапускается по расписанию в %2.",
     "The server \"%1\" is being restarted as scheduled at %2."},
    {"ServerAnswersLine", "Сервер отвечает: %1 из %2 игроков, %3 мс",
     "The server answers: %1 of %2 players, %3 ms"},
    {"ServerSilentLine", "Сервер не отвечает", "The server does not answer"},
    {"ProfileLabel", "Профиль:", "Profile:"},
    {"ProfileNone", "(текущие настройки)", "(current settings)"},
    {"ProfileSave", "Сохранить", "Save"},
    {"ProfileSaveTip", "Сохранить значения вкладок «Сервер» и «Опции» в выбранный профиль",
     "Save the Server and Options tabs' values into the chosen profile"},
    {"ProfileSaveAs", "Сохранить как…", "Save as…"},
    {"ProfileDelete", "Удалить", "Delete"},
    {"ProfileNameQuestion", "Имя профиля сервера:", "The server profile's name:"},
    {"ProfileNameWrong",
     "«%1» не годится как имя профиля: нужно имя файла без папок и знаков < > : \" / \\ | ? *, не "
     "имя устройства Windows.",
     "The name \"%1\" cannot name a profile: it has to be a file name without folders and without "
     "< > : \" / \\ | ? *, and not a Windows device's name."},
    {"ProfileReplaceQuestion", "Профиль «%1» уже есть. Заменить его?",
     "There is a profile \"%1\" already. Replace it?"},
    {"ProfileDeleteQuestion", "Удалить профиль «%1»?", "Delete the profile \"%1\"?"},
    {"ProfileLoaded", "Загружен профиль «%1».", "Loaded the profile \"%1\"."},
    {"ProfileSaved", "Профиль «%1» сохранён.", "Saved the profile \"%1\"."},
    {"ProfileDeleted", "Профиль «%1» удалён.", "Deleted the profile \"%1\"."},
};

// Taken from the array itself, so adding or removing a row needs no second edit. Valid indices run
// from 0 to one less than this: SearchPortTaken is 0, and ProfileDeleted, the last row, is
// kWindowTextCount - 1. It ends the search in IndexOf and, being a constant, can also size an
// array with one entry for each text, which TextKey::index() then addresses row for row. Such an
// array has to follow the table's order: a row inserted in the middle moves the later ones up by
// one.
inline constexpr std::size_t kWindowTextCount = std::size(kWindowTexts);

// A window text named by its key; a key that the table lacks does not compile.
class TextKey {
public:
    // Not explicit and taking a const char*, so that a function with a TextKey parameter can be
    // called with a bare literal. With a std::string_view parameter that call would fail, since
    // literal to view to TextKey is two user-defined conversions and the language applies one.
    // Being consteval, it runs in the compiler alone: a key held in a run-time variable is
    // rejected, and so is the view that TextKeyOf returns. To choose at run time, convert each
    // branch by itself, as in full ? TextKey("ServerFullTip") : TextKey("TickTip"). There is no
    // default constructor, so a TextKey cannot exist without a row.
    consteval TextKey(const char* key) : index_(IndexOf(key)) {}  // NOLINT: named by literal
    // Lies between 0 and kWindowTextCount - 1, because the constructor takes the value from
    // IndexOf and copies keep it; an array of kWindowTextCount entries can therefore be addressed
    // with it unchecked. AddressNotUnderstood, the second row, gives 1. The function is not
    // constexpr: although the number was settled while compiling, the call cannot stand where the
    // language asks for a constant, such as an array size or a template argument.
    std::size_t index() const { return index_; }
    // Gives the built-in row with its markers unfilled, whatever a language file holds for the
    // key; the caller chooses between russian and english. The subscript needs no check, as index_
    // came from a search of this same table. The reference refers to the table and not to this
    // object, so it stays valid after a temporary TextKey is gone. It relies on kWindowTexts being
    // inline, one array for the whole program: otherwise each source file would have its own copy,
    // and this inline member would mean a different array in each, which the language forbids.
    const WindowText& text() const { return kWindowTexts[index_]; }

private:
    // Finds the row by a plain search from the top, whose cost falls on the compiler and not on
    // the running program, so the table needs no sorting or hashing and its rows can stand in any
    // order. Being consteval, it cannot be called with a key that becomes known at run time; a
    // search for such a key needs a function of its own. The const char* of the constructor
    // becomes a view here, which measures it up to its terminating zero; a null pointer is no
    // constant expression at this step and fails to compile.
    static consteval std::size_t IndexOf(std::string_view key) {
        // Goes by index and not by a range-based loop, because the position is the result wanted
        // and the row's content is not. The bound is the array's own size, so new rows are covered
        // at once. Leaving the loop means that each row was compared and none matched, which is
        // what the throw below relies on.
        for (std::size_t i = 0; i < kWindowTextCount; ++i) {
            // Compares the whole key, length included, and tells capitals from small letters.
            // "StatusServerStarted" therefore does not match the row StatusServerStartedPort
            // although it begins the same way, and "refresh" matches nothing and stops the build.
            // The "=" of the language file's marker must not be part of the literal either:
            // "Refresh=" is one character longer than the key.
            if (kWindowTexts[i].key == key) {
                // The first match wins. For "JoinSilentQuestion" the rows 0 (SearchPortTaken) and
                // 1 (AddressNotUnderstood) differ, and 2 is returned. If two rows had the same
                // key, the later one could not be reached through a TextKey, and the compiler
                // would not report it, so a new key has to be looked up in the table before it is
                // added.
                return i;
            }
        }
        // Never runs in the program: an exception that escapes a constant evaluation makes the
        // expression invalid, so reaching this point is a compile error at the place where the key
        // was written. Compilers usually quote this line in the message, so its wording is what
        // someone with a misspelt key gets to read. Returning a value such as kWindowTextCount
        // instead would let the wrong key compile, and text() would then read past the end of the
        // table.
        throw "no window text has this key";
    }

    // The one thing a TextKey holds, so copying it is as cheap as copying a number. It has no
    // default value here, because the constructor sets it in every case. The number has a meaning
    // only together with the table it was compiled from: with one row inserted at the top,
    // SearchPortTaken would change from 0 to 1. What has to outlast a build, such as a line in a
    // file, should therefore name the text by its key and not by this position. For the same
    // reason, sources that exchange keys have to be compiled with the same table.
    std::size_t index_;
};

}  // namespace velmora
