#pragma once
// What the reference-based pages (assay quality, validations, data calculations) share: their makers for the
// controller, a reference box that takes a content or a typed number, and the number format of an input's values.

#include "calcdialogs/CalculationController.h"
#include "calcdialogs/pages/PageControls.h"
#include "core/formats/NumberFormats.h"

namespace kivo {

class TEvaluationProcess;

void AddReferencePageMakers(std::array<TPageMaker, CalculationPageCount>& makers);

// A box whose entries are contents; when editable, a number may be typed instead (no selection then).
struct TReferenceBox {
    TComboState Box;
    bool Editable = false;
    // The typed text; the selected entry's text while there is a selection.
    QString EditText;

    QString Text() const { return Box.HasSelection() ? Box.Text() : EditText; }
    void Select(int index)
    {
        Box.Index = index >= 0 && index < Box.Items.size() ? index : -1;
        if (Box.HasSelection())
            EditText = Box.Text();
    }
    // A typed text selects the entry it names exactly, otherwise nothing.
    void Type(const QString& text)
    {
        EditText = text;
        Box.Index = int(Box.Items.indexOf(text));
    }
};

} // namespace kivo
