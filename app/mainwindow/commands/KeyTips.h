#pragma once
// Key tips of the ribbon: the letters shown on its tabs and buttons while the keyboard walks it (Alt or F10). Each
// item shown at one time gets a tip of its own, so one letter or digit always names one item; a tip comes from the
// item's caption where it can, as users guess it from the text.

#include <QChar>
#include <QSet>
#include <QString>
#include <QStringList>

namespace kivo {

// One tip per caption, in order, upper case, none in `taken` and none the prefix of another. A tip is the caption's
// "&" letter, else the first letter of one of its words, else any letter or digit of it, else a free digit; when all
// of those are used up, "0" and a letter (so "0" is never a tip of its own).
QStringList AssignKeyTips(const QStringList& captions, const QSet<QChar>& taken = {});

// The position of the key tip mode after a key: what the typed keys name among the tips.
enum class TKeyTipMatch { None, Partial, Exact };
TKeyTipMatch MatchKeyTip(const QStringList& tips, const QString& typed, int* index = nullptr);

} // namespace kivo
