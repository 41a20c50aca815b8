#include "app/TForm1.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QListWidget>
#include <QTranslator>
#include <QTreeWidget>

#include <algorithm>

#include "app/UiText.h"
#include "app/WindowTexts.h"
#include "app/widgets/Mnemonics.h"
#include "i18n/LanguageFiles.h"
#include "i18n/LanguageLines.h"
#include "storage/IniFile.h"
#include "storage/TextFile.h"

// Applying a language file to the window: the language list, the captions, the message table,
// the mode and weather lists, the available maps, and the names a screen reader announces.

// Qt's translations are compiled into the window's static library, whose resources have to be
// asked for by name; this cannot stand inside a namespace.
static void InitQtTranslations() { Q_INIT_RESOURCE(translations); }

namespace velmora {

namespace {

// The names of the language file's Accessibility section, with the texts that stand in for them:
// the designed window's Russian while no language is applied, English for a file without them.
struct OwnName {
    std::string_view key;
    QString russian;
    QString english;
};

const OwnName kOwnNames[] = {
    {"MapRemove", QStringLiteral("Убрать карту из выбранных"),
     QStringLiteral("Remove the map from the selected maps")},
    {"MapAdd", QStringLiteral("Добавить карту в выбранные"),
     QStringLiteral("Add the map to the selected maps")},
    {"MapUp", QStringLiteral("Переместить выбранную карту выше"),
     QStringLiteral("Move the selected map up")},
    {"MapDown", QStringLiteral("Переместить выбранную карту ниже"),
     QStringLiteral("Move the selected map down")},
    {"SegmentToAdd", QStringLiteral("Сегмент для добавления"), QStringLiteral("Segment to add")},
    {"SpectatorCount", QStringLiteral("Число наблюдателей"),
     QStringLiteral("Number of spectators")},
    {"Banner", QStringLiteral("Velmora, запуск сетевой игры"),
     QStringLiteral("Velmora, multiplayer launcher")},
};

}  // namespace

// Every control is announced by what it is for, in the current language. Edits and spin edits
// take the label beside them (their buddy); the others are named here, by the caption of what
// stands for them on screen or by the language's own names.
void TForm1::applyAccessibleNames() {
    const std::pair<QWidget*, QString> byCaption[] = {
        {edt18, rb6->text()},  {se4, rb3->text()},    {se5, rb4->text()},    {cbb1, lbl5->text()},
        {cbb2, lbl24->text()}, {cbb3, lbl15->text()}, {cbb4, lbl10->text()}, {lst1, lbl7->text()},
        {lst2, lbl8->text()},  {lst4, lbl28->text()}, {lv1, listTitle_},     {lst5, grp12->title()},
        {lst3, grp7->title()},
    };
    for (const auto& [widget, caption] : byCaption) {
        widget->setAccessibleName(FieldName(caption));
    }
    const std::pair<QWidget*, std::string_view> byName[] = {
        {btn2, "MapRemove"},     {btn4, "MapAdd"},        {btn5, "MapUp"},  {btn6, "MapDown"},
        {edt19, "SegmentToAdd"}, {se3, "SpectatorCount"}, {img1, "Banner"},
    };
    const bool languageApplied = !messages_.empty();
    for (const auto& [widget, key] : byName) {
        const auto own = std::find_if(std::begin(kOwnNames), std::end(kOwnNames),
                                      [key](const OwnName& name) { return name.key == key; });
        QString name = languageApplied ? own->english : own->russian;
        if (languageApplied) {
            const std::string text =
                IniReadString(currentLanguageFile(), i18n::kAccessibility, key, "");
            if (!text.empty()) {
                name = ToUi(text);
            }
        }
        widget->setAccessibleName(name);
    }
}

// The languages found in the program folder, with the current one selected.
void TForm1::fillLanguageList() {
    Lines names;
    i18n::ListLanguages(appFolder_, i18n::kLanguagePattern, names);
    cbb4->clear();
    for (const auto& name : names) {
        cbb4->addItem(ToUi(name));
    }
    cbb4->setCurrentIndex(i18n::CurrentLanguageIndex(appFolder_, names));
}

// Puts the texts of the current language file into the window and the message table, line by
// line. A file that ends early stops here with everything before the missing line applied.
void TForm1::ApplyLanguage() {
    // The file's sections are asked one by one: it is read once for all of them.
    const IniFileSnapshot language(i18n::CurrentLanguageFile(appFolder_));
    Lines lines;
    LoadLines(i18n::CurrentLanguageFile(appFolder_), lines);
    for (const i18n::LanguageLine& entry : i18n::kLanguageLines) {
        if (entry.target == i18n::LineTarget::Message && messages_.size() != i18n::kMessageCount) {
            messages_.resize(i18n::kMessageCount);
        }
        if (entry.target == i18n::LineTarget::Mode && entry.index == 0) {
            cbb1->clear();
        }
        if (entry.target == i18n::LineTarget::Weather && entry.index == 0) {
            cbb2->clear();
        }
        std::string text = i18n::PositionedText(lines, entry.line, entry.key);
        switch (entry.target) {
            case i18n::LineTarget::Control:
                setCaption(entry.control, ToUi(text));
                break;
            case i18n::LineTarget::Message:
                messages_[static_cast<std::size_t>(entry.index)] = std::move(text);
                break;
            case i18n::LineTarget::Mode:
                cbb1->addItem(ToUi(text));
                cbb1->setCurrentIndex(0);
                break;
            case i18n::LineTarget::Weather:
                cbb2->addItem(ToUi(text));
                cbb2->setCurrentIndex(0);
                break;
        }
        if (entry.control == "btn11") {
            // The favourites' buttons have no lines of their own.
            btn12->setText(btn10->text());
            btn13->setText(btn11->text());
        }
    }
    languageTexts_ = i18n::LanguageTexts::FromLines(lines);
    listTitle_ = grp10->title();
    lbl1->setText(ExamplePathsOfThisSystem(lbl1->text()));
    applyAccessibleNames();
    russianWindow_ = IniReadString(i18n::CurrentLanguageFile(appFolder_), i18n::kLanguageData,
                                   "LangID", "") == "\xD0\xF3\xF1\xF1\xEA\xE8\xE9";  // Русский
    applyQtLanguage();
    mapNames_.clear();
    Lines maps;
    IniReadSectionValues(i18n::CurrentLanguageFile(appFolder_), i18n::kMapNameDB, maps);
    for (const std::string& line : maps) {
        if (const std::size_t equals = line.find('='); equals != std::string::npos && equals > 0) {
            mapNames_.insert(ToUi(line.substr(0, equals)), ToUi(line.substr(equals + 1)));
        }
    }
    languageCountryNames_.clear();
    Lines countries;
    IniReadSectionValues(i18n::CurrentLanguageFile(appFolder_), i18n::kCountries, countries);
    for (const std::string& line : countries) {
        if (line.size() > 3 && line[2] == '=') {
            languageCountryNames_.insert(ToUi(line.substr(0, 2)), ToUi(line.substr(3)));
        }
    }
    applyServerListTexts();
    applyWineTexts();
    applyListSourceTexts();
    applyServerTabTexts();
    showStopButtons();
    fitClientColumn();
    applyDisabledReasons();
    if (statusText_) {
        lblStatus->setText(statusText_());  // what it said last, now in this language
    }
    if (launchStatusText_) {
        lblLaunchStatus->setText(launchStatusText_());
    }
    showListCounts();
    assignMnemonics();
}

void TForm1::setCaption(std::string_view control, const QString& text) {
    const QString name =
        QString::fromLatin1(control.data(), static_cast<qsizetype>(control.size()));
    if (name == objectName()) {
        setWindowTitle(text);
        return;
    }
    // A hundred captions, each looked for among the window's several hundred controls: the
    // designed controls' names, each of one control, are read once.
    if (controlsByName_.isEmpty()) {
        for (QWidget* child : findChildren<QWidget*>()) {
            if (!child->objectName().isEmpty() && !controlsByName_.contains(child->objectName())) {
                controlsByName_.insert(child->objectName(), child);
            }
        }
    }
    QWidget* widget = controlsByName_.value(name);
    if (const int tab = pgc1->indexOf(widget); tab >= 0) {
        pgc1->setTabText(tab, text);
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(text);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(text);
    }
}

QString TForm1::said(TextKey key) const { return textIn(key.text()); }

std::optional<QString> TForm1::saidByKey(std::string_view key) const {
    for (const WindowText& text : kWindowTexts) {
        if (!key.empty() && text.key == key) {
            return textIn(text);
        }
    }
    return std::nullopt;
}

QString TForm1::textIn(const WindowText& text) const {
    if (const auto own = languageTexts_.find(text.key)) {
        return ToUi(*own);
    }
    const std::string_view fallback = russianWindow_ ? text.russian : text.english;
    return QString::fromUtf8(fallback.data(), static_cast<qsizetype>(fallback.size()));
}

// Qt's own buttons and dialogs (Yes, No, Cancel, the folder dialog) in the window's language:
// Russian from Qt's translation, which the program carries; English as Qt has them.
void TForm1::applyQtLanguage() {
    if (russianWindow_ && !qtTranslator_) {
        InitQtTranslations();
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(QStringLiteral(":/qt-translations/qtbase_ru.qm"))) {
            QCoreApplication::installTranslator(translator.get());
            qtTranslator_ = std::move(translator);
        }
    } else if (!russianWindow_ && qtTranslator_) {
        QCoreApplication::removeTranslator(qtTranslator_.get());
        qtTranslator_.reset();
    }
}

// The available maps are the display names of the current language, in its file's order.
void TForm1::fillAvailableMaps() {
    Lines names;
    IniReadSection(i18n::CurrentLanguageFile(appFolder_), i18n::kMapNameLang, names);
    lst1->clear();
    for (const auto& name : names) {
        lst1->addItem(ToUi(name));
    }
}

}  // namespace velmora
