#include "app/TForm1.h"

#include <QComboBox>
#include <QGroupBox>

#include "app/UiText.h"
#include "i18n/LanguageFiles.h"
#include "i18n/LanguageLines.h"
#include "storage/IniFile.h"
#include "storage/TextFile.h"

// Applying a language file to the window: the language list, the captions, the message table,
// the mode and weather lists, and the available maps.

namespace velmora {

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
}

void TForm1::setCaption(std::string_view control, const QString& text) {
    const QString name =
        QString::fromLatin1(control.data(), static_cast<qsizetype>(control.size()));
    if (name == objectName()) {
        setWindowTitle(text);
        return;
    }
    QWidget* widget = findChild<QWidget*>(name);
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
