// Drives the formula editor with a script of actions (the words of tests/calcdialogs/formula/FormulaScript.h:
// inserts of every kind, deletes, selections, cursor moves, undo, reset). After every action the line is
// validated and must hold together: tokens side by side without overlap, the line ending at the last token's end,
// the cursor inside it, a selection of existing tokens; a valid formula shown again as tokens parses back to an
// equal tree.
#include "calcdialogs/formula/FormulaDrawing.h"
#include "tests/calcdialogs/formula/FormulaScript.h"
#include "tests/support/FuzzCheck.h"

#include <algorithm>
#include <cstdint>

using namespace kivo;
using namespace kivo::test;

namespace {

// Enough for any line a user builds; keeps every input quick.
constexpr int kMaxWords = 400;

void checkLine(const TFormulaInterpreter& editor)
{
    std::vector<const TStringObject*> tokens;
    for (const auto& token : editor.Tokens())
        tokens.push_back(token.get());
    std::sort(tokens.begin(), tokens.end(),
        [](const TStringObject* a, const TStringObject* b) { return a->Position() < b->Position(); });
    int end = 0;
    for (const TStringObject* token : tokens) {
        FUZZ_CHECK(!token->Text().isEmpty());
        FUZZ_CHECK(token->Position() == end); // end to end: no overlap, no gap
        end = token->End();
    }
    FUZZ_CHECK(editor.Text().size() == end);
    FUZZ_CHECK(editor.Text() == ComposeText(editor.Tokens()));
    FUZZ_CHECK(editor.Cursor() >= 0 && editor.Cursor() <= end);
    std::vector<int> selection = editor.Selection();
    std::sort(selection.begin(), selection.end());
    FUZZ_CHECK(std::adjacent_find(selection.begin(), selection.end()) == selection.end());
    for (int i : selection)
        FUZZ_CHECK(i >= 0 && size_t(i) < editor.Tokens().size());
}

void checkRoundTrip(const TFormula& formula)
{
    FUZZ_CHECK(formula.IsValid() && formula.FormulaType() == QLatin1String("Float"));
    std::unique_ptr<TFormula> back;
    FUZZ_CHECK(ParseTokens(FormulaToTokens(0, &formula), back) == fsValid);
    FUZZ_CHECK(SameFormula(&formula, back.get()));
    TFormulaInterpreter shown;
    shown.SetFormula(formula.Clone());
    QString message;
    FUZZ_CHECK(shown.Validate(message));
    FUZZ_CHECK(SameFormula(&formula, shown.GetFormula()));
    QString text;
    FUZZ_CHECK(FormulaToText(&formula, text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString script = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TFormulaInterpreter editor;
    int count = 0;
    qsizetype i = 0;
    while (i < script.size() && count < kMaxWords) {
        while (i < script.size() && script.at(i).isSpace())
            ++i;
        const qsizetype start = i;
        while (i < script.size() && !script.at(i).isSpace())
            ++i;
        if (i == start)
            break;
        ++count;
        RunScriptWord(editor, script.mid(start, i - start));
        checkLine(editor);
        const size_t tokenCount = editor.Tokens().size();
        QString message;
        const bool valid = editor.Validate(message);
        FUZZ_CHECK(editor.Tokens().size() == tokenCount);
        checkLine(editor);
        FUZZ_CHECK(editor.Status() <= fsSyntaxError);
        FUZZ_CHECK(valid == (editor.Status() == fsValid));
        FUZZ_CHECK(message == FormulaStateMessage(editor.Status()));
        FUZZ_CHECK(!editor.GetFormula() || valid);
        if (const TFormula* formula = editor.GetFormula())
            checkRoundTrip(*formula);
    }
    return 0;
}
