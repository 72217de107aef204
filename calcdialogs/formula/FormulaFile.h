#pragma once
// Formula files (".KWF"): a ZIP archive whose one root entry "KivoFormula.XML" holds the document "KivoFormula" with
// the formula's name ("FormulaName") and its tree ("Formula", as the tree writes itself). Both directions work in
// memory: nothing but the chosen archive is ever written.

#include "model/Formulas.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QObject;

namespace kivo {

inline constexpr const char* FormulaFileEntryName = "KivoFormula.XML";

// The document, XML 1.0; without a formula the "Formula" element is left out.
QByteArray BuildFormulaDocument(const QString& name, const TFormula* formula);

// What a formula document gives; a part the document lacks stays empty.
struct TFormulaFileContents {
    std::optional<QString> Name;
    std::unique_ptr<TFormula> Formula;
};
// False for a text that is no formula document (too large, malformed, another root); a "Formula" element that
// does not read as a formula is left out. *why (when given) says why the document or its formula was not taken;
// empty when all of it was.
bool ReadFormulaDocument(const QByteArray& text, TFormulaFileContents& contents, QString* why = nullptr);

// The export and import dialogs of the formula page with their texts. Export does nothing without a formula; true
// when cancelled or written. Import: true when a document was read; failures are reported as the exchange
// routines report them, and a document or formula that is refused is named with the reason in a box.
bool ExportFormulaFile(const QString& name, const TFormula* formula, QObject* owner);
bool ImportFormulaFile(TFormulaFileContents& contents, QObject* owner);

} // namespace kivo
