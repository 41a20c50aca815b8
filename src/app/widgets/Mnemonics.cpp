#include "app/widgets/Mnemonics.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

#include <functional>

namespace velmora {

namespace {

bool Usable(QChar c) { return c.isLetterOrNumber(); }

// A caption as the code set it reads as Qt reads a button's: a lone "&" marks a letter, "&&" is
// an "&". So a mark given earlier is taken out before the letter is chosen again.
void MarkButton(QAbstractButton& button, QSet<QChar>& taken, const QSet<QChar>& reserved) {
    const QString plain = WithoutMnemonic(button.text());
    if (!plain.isEmpty()) {
        button.setText(WithMnemonic(plain, taken, reserved));
    }
}

void MarkTabs(QTabWidget& tabs, QSet<QChar>& taken, const QSet<QChar>& reserved) {
    for (int tab = 0; tab < tabs.count(); ++tab) {
        tabs.setTabText(tab, WithMnemonic(WithoutMnemonic(tabs.tabText(tab)), taken, reserved));
    }
}

// The captioned buttons under the widget that are not under one of the pages, in the order they
// were made (a form's order).
QList<QAbstractButton*> ButtonsOf(QWidget& under, const std::function<bool(QWidget*)>& skip) {
    QList<QAbstractButton*> buttons;
    for (QAbstractButton* button : under.findChildren<QAbstractButton*>()) {
        const bool captioned = qobject_cast<QPushButton*>(button) ||
                               qobject_cast<QCheckBox*>(button) ||
                               qobject_cast<QRadioButton*>(button);
        if (captioned && !skip(button)) {
            buttons << button;
        }
    }
    return buttons;
}

}  // namespace

QString WithMnemonic(const QString& caption, QSet<QChar>& taken, const QSet<QChar>& reserved) {
    QString escaped = caption;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // A free word start, a free letter or digit; then, shared, a word start or any.
    qsizetype chosen = -1;
    for (int pass = 0; pass < 4 && chosen < 0; ++pass) {
        for (qsizetype at = 0; at < caption.size(); ++at) {
            const QChar c = caption[at].toLower();
            const bool wordStart = at == 0 || !Usable(caption[at - 1]);
            const bool free = pass >= 2 || !taken.contains(c);
            if (Usable(c) && (pass % 2 == 1 || wordStart) && free && !reserved.contains(c)) {
                chosen = at;
                break;
            }
        }
    }
    if (chosen < 0) {
        return escaped;
    }
    taken.insert(caption[chosen].toLower());
    // Where the letter is in the escaped caption: after every "&" before it is doubled.
    const qsizetype before = caption.left(chosen).count(QLatin1Char('&'));
    escaped.insert(chosen + before, QLatin1Char('&'));
    return escaped;
}

QString WithoutMnemonic(QString caption) {
    QString plain;
    for (qsizetype at = 0; at < caption.size(); ++at) {
        if (caption[at] == QLatin1Char('&')) {
            if (at + 1 < caption.size() && caption[at + 1] == QLatin1Char('&')) {
                plain += QLatin1Char('&');
                ++at;
            }
            continue;
        }
        plain += caption[at];
    }
    return plain;
}

void AssignMnemonics(QWidget& window) {
    QList<QTabWidget*> pagesOf;  // the window's own tab widgets: each page is a scope
    for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
        bool nested = false;
        for (QWidget* up = tabs->parentWidget(); up && up != &window; up = up->parentWidget()) {
            nested = nested || qobject_cast<QTabWidget*>(up) != nullptr;
        }
        if (!nested) {
            pagesOf << tabs;
        }
    }
    const auto onAPage = [&pagesOf](QWidget* widget) {
        for (QTabWidget* tabs : pagesOf) {
            for (int page = 0; page < tabs->count(); ++page) {
                if (tabs->widget(page)->isAncestorOf(widget)) {
                    return true;
                }
            }
        }
        return false;
    };
    // The tabs' letters are theirs alone. The pages' controls come next, each page on its own;
    // the few buttons outside the pages (shown only now and then) take what no page uses, or
    // share.
    QSet<QChar> tabLetters;
    for (QTabWidget* tabs : pagesOf) {
        MarkTabs(*tabs, tabLetters, {});
    }
    QSet<QChar> usedOnPages = tabLetters;
    for (QTabWidget* tabs : pagesOf) {
        for (int page = 0; page < tabs->count(); ++page) {
            QSet<QChar> taken = tabLetters;
            QWidget& scope = *tabs->widget(page);
            for (QTabWidget* inner : scope.findChildren<QTabWidget*>()) {
                MarkTabs(*inner, taken, tabLetters);
            }
            for (QAbstractButton* button : ButtonsOf(scope, [](QWidget*) { return false; })) {
                MarkButton(*button, taken, tabLetters);
            }
            usedOnPages.unite(taken);
        }
    }
    for (QAbstractButton* button : ButtonsOf(window, onAPage)) {
        MarkButton(*button, usedOnPages, tabLetters);
    }
}

}  // namespace velmora
