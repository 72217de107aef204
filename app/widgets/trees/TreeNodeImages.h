#pragma once
// The pictures of the navigation trees' nodes by image index: the workflow tree's (test run, settings, raw data, each
// process group, data, folders, spectra ...) and the content filter tree's (one per content kind). Drawn as tiles,
// so they stay sharp at any pixel ratio.

#include <QIcon>
#include <QVariant>

namespace kivo {

// Null for an index without a picture.
QIcon WorkflowNodeImage(int imageIndex);
// By content kind (sample, blank, standard, control, negative and positive control); null for any other.
QIcon ContentNodeImage(int contentKind);

// The same as QVariants for the trees' models: invalid where there is no picture.
QVariant WorkflowNodeDecoration(int imageIndex);
QVariant ContentNodeDecoration(int contentKind);

} // namespace kivo
