#pragma once
// The common controller of the main window's curve charts (TCurveController): the logic below it (value axes,
// error bars, selection, crosshair, zoom, comments, dialogs) wired to the chart widget's events, its comments shown
// as comment windows over the chart, and rendering that draws the crosshair read-outs and comments. The signal,
// spectrum, standards and saturation controllers derive from it.
//
// No nested event loop: layout is measured directly, and work the chart's redraw needs (crosshair lines, margins,
// comment places) runs in its after-draw handler (Rescale), which changes nothing that is already right, so a
// redraw queues no second one.

#include "charts/curves/ValueCurveController.h"
#include "charts/widgets/ChartRenderer.h"

#include <QPointer>

namespace kivo {

class TCommentPortAdapter;
class TFixableComment;

class TCurveController : public TValueCurveController {
public:
    explicit TCurveController(TChart* chart);
    ~TCurveController() override;

    // The comment window of a comment; nil when out of range or gone.
    TFixableComment* GetComment(int32_t index) const;

    // State.
    QPointer<TChart> Chart;

protected:
    // The crosshair read-outs and the comments over a rendering.
    void DrawRenderOverlay(QPainter& painter, const TRenderedChart& rendered);

private:
    QMetaObject::Connection m_chartGone;
    TCommentPortAdapter* m_commentWindows = nullptr; // the comment port, owned by the logic
};

} // namespace kivo
