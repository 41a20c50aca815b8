#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "app/Dialogs.h"

namespace velmora::test {

// Answers every dialog without a person and remembers what was shown.
class FakeDialogs : public Dialogs {
public:
    void notify(const QString& /*title*/, const QString& text,
                NotificationAction action = {}) override {
        notifications << text;
        notificationActions.push_back(std::move(action));
    }

    QStringList messages;
    QStringList notifications;
    std::vector<NotificationAction> notificationActions;  // one for each notification
    std::function<void()> whileMessageShows;              // what happens while a message box is up
    std::function<void()> whileErrorShows;                // while the error box is up
    std::function<void()> whileAsked;  // while a question or the password dialog is up
    QStringList errors;
    QStringList questions;
    QStringList browseTitles;
    std::deque<bool> answers;  // empty: No
    // The choices made in questions of several (by index); with none, an answer above picks
    // the first for Yes and the last for No.
    std::deque<int> choices;
    QStringList folders;  // empty, or an empty entry: cancelled
    QStringList files;    // the same for the file browser
    QStringList passwordQuestions;
    std::deque<std::optional<QString>> passwords;  // empty, or nothing: cancelled
    QStringList textQuestions;
    std::deque<std::optional<QString>> texts;  // the same for a line of text

protected:
    void doShowMessage(const QString& text) override;
    bool doAskYesNo(const QString& text) override;
    int doAskChoice(const QString& text, const QStringList& offered) override;
    void doShowError(const QString& text) override;
    std::optional<QString> doBrowseFolder(const QString& title) override;
    std::optional<QString> doBrowseFile(const QString& title) override;
    std::optional<QString> doAskPassword(const QString& text) override;
    std::optional<QString> doAskText(const QString& text, const QString& initial) override;
};

}  // namespace velmora::test
