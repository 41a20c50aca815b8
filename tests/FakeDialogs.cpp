/*
 * Stands in for the user at every dialog: it keeps the text shown and replies from queues that are
 * filled beforehand. Text is recorded before the hook runs, and the queue is read after it, so a
 * hook can inspect the question and still queue its reply. The two browse dialogs have no hook.
 * With nothing queued, the reply is the refusing one: false, the last choice or no value.
 */
#include "FakeDialogs.h"

namespace velmora::test {

void FakeDialogs::doShowError(const QString& text) {
    errors << text;
    if (whileErrorShows) {
        whileErrorShows();
    }
}

void FakeDialogs::doShowMessage(const QString& text) {
    messages << text;
    if (whileMessageShows) {
        whileMessageShows();
    }
}

bool FakeDialogs::doAskYesNo(const QString& text) {
    questions << text;
    if (whileAsked) {
        whileAsked();
    }
    if (answers.empty()) {
        return false;
    }
    // Copied before the pop, which destroys the front element.
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

int FakeDialogs::doAskChoice(const QString& text, const QStringList& offered) {
    questions << text;
    if (whileAsked) {
        whileAsked();
    }
    // A queued choice wins over a yes/no answer. Otherwise yes picks 0 and no picks the last: with
    // three offered, 2.
    const int last = static_cast<int>(offered.size()) - 1;
    if (!choices.empty()) {
        const int choice = choices.front();
        choices.pop_front();
        return choice;
    }
    if (answers.empty()) {
        return last;
    }
    const bool answer = answers.front();
    answers.pop_front();
    return answer ? 0 : last;
}

std::optional<QString> FakeDialogs::doBrowseFolder(const QString& title) {
    browseTitles << title;
    // An empty path in the queue is used up and counts as a cancelled dialog.
    const QString folder = folders.isEmpty() ? QString() : folders.takeFirst();
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    return folder;
}

std::optional<QString> FakeDialogs::doBrowseFile(const QString& title) {
    browseTitles << title;
    const QString file = files.isEmpty() ? QString() : files.takeFirst();
    if (file.isEmpty()) {
        return std::nullopt;
    }
    return file;
}

std::optional<QString> FakeDialogs::doAskText(const QString& text, const QString& /*initial*/) {
    textQuestions << text;
    if (whileAsked) {
        whileAsked();
    }
    if (texts.empty()) {
        return std::nullopt;
    }
    // Unlike an empty path when browsing, an empty text queued here is returned as typed.
    const std::optional<QString> typed = texts.front();
    texts.pop_front();
    return typed;
}

std::optional<QString> FakeDialogs::doAskPassword(const QString& text) {
    passwordQuestions << text;
    if (whileAsked) {
        whileAsked();
    }
    if (passwords.empty()) {
        return std::nullopt;
    }
    const std::optional<QString> typed = passwords.front();
    passwords.pop_front();
    return typed;
}

}  // namespace velmora::test
