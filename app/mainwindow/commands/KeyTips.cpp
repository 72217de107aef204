/*
 * Gives captions short keyboard tips in one greedy pass and matches typed keys against them. A
 * caption takes the first free one of its candidates, so earlier captions win over later ones.
 * Captions left without a single character get the prefixed form after the pass, when all the
 * others are settled.
 */
#include "app/mainwindow/commands/KeyTips.h"

#include "app/mainwindow/commands/CommandLayout.h"

namespace kivo {

namespace {

constexpr QChar kTipPrefix = QLatin1Char('0');

// Candidates in the order a user guesses them: the marked letter, the words' first letters, the rest.
QList<QChar> TipCandidates(const QString& caption)
{
    QList<QChar> candidates;
    // Candidates are upper-case ASCII without repeats; a letter such as "Ä" is passed over.
    const auto add = [&candidates](QChar c) {
        c = c.toUpper();
        if (c.isLetterOrNumber() && c.unicode() < 128 && c != kTipPrefix && !candidates.contains(c))
            candidates << c;
    };
    if (const QChar marked = AcceleratorOf(caption); !marked.isNull())
        add(marked);
    const QString plain = PlainCaption(caption);
    bool wordStart = true;
    for (const QChar c : plain) {
        if (wordStart && c.isLetterOrNumber())
            add(c);
        wordStart = !c.isLetterOrNumber();
    }
    for (const QChar c : plain)
        add(c);
    return candidates;
}

} // namespace

QStringList AssignKeyTips(const QStringList& captions, const QSet<QChar>& taken)
{
    // Candidates are upper case, so letters in `taken` must be too. Example: "&Open" takes O;
    // "Options" then finds O used and takes P.
    QSet<QChar> used = taken;
    used.insert(kTipPrefix);
    QStringList tips;
    QList<int> left;
    for (const QString& caption : captions) {
        QString tip;
        for (const QChar c : TipCandidates(caption)) {
            if (!used.contains(c)) {
                tip = c;
                break;
            }
        }
        for (char d = '1'; tip.isEmpty() && d <= '9'; ++d)
            if (!used.contains(QLatin1Char(d)))
                tip = QLatin1Char(d);
        // The empty tip holds the caption's place, so the result stays parallel to the captions
        // and is filled in below.
        if (tip.isEmpty())
            left << int(tips.size());
        else
            used.insert(tip[0]);
        tips << tip;
    }
    char next = 'A';
    for (const int i : left)
        tips[i] = QString(kTipPrefix) + QLatin1Char(next <= 'Z' ? next++ : 'Z');
    return tips;
}

TKeyTipMatch MatchKeyTip(const QStringList& tips, const QString& typed, int* index)
{
    const QString upper = typed.toUpper();
    TKeyTipMatch match = TKeyTipMatch::None;
    for (qsizetype i = 0; i < tips.size(); ++i) {
        // Every string starts with an empty one, so without this check no typed key would already
        // count as Partial.
        if (tips[i].isEmpty() || upper.isEmpty())
            continue;
        if (tips[i] == upper) {
            if (index)
                *index = int(i);
            return TKeyTipMatch::Exact;
        }
        // The search goes on, since a later tip may match exactly; `index` is written only then.
        if (tips[i].startsWith(upper))
            match = TKeyTipMatch::Partial;
    }
    return match;
}

} // namespace kivo
