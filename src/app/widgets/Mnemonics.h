#pragma once

#include <QSet>
#include <QString>

class QWidget;

namespace velmora {

// The caption with a mnemonic: "&" before the first letter or digit not yet taken (lower case,
// in `taken`) nor reserved, preferring the first letter of a word; an "&" of the caption itself
// is doubled so that it shows as it is. The letter chosen joins `taken`. Where every letter is
// taken, one that is not reserved is shared (Alt and the letter then goes from one to the next);
// a caption with none of those gets no mnemonic.
QString WithMnemonic(const QString& caption, QSet<QChar>& taken, const QSet<QChar>& reserved = {});

// Every button and tab of the window gets a mnemonic of its own, in the letters of its caption:
// the window's own tabs first, then each tab page's buttons and inner tabs with letters the tabs
// do not take, then the buttons outside the pages, so that Alt and a letter reaches one control
// of the page in view (or, where a page has more captions than letters, goes from one to the next
// of those that share it), and a tab's letter always reaches its tab. Run again after captions change;
// a caption keeps its letter while what came before it stays the same.
void AssignMnemonics(QWidget& window);

// A caption as it reads, without its mnemonic mark ("&&" read as "&").
QString WithoutMnemonic(QString caption);

}  // namespace velmora
