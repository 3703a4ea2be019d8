// Qwt's plot layout header gives its options a plain 0 as default, which
// Qt's flags accept only with their deprecated API: this file alone is built
// with it (see CMakeLists.txt).
#include "StatisticsPlotLayout.h"

#include <qwt_plot.h>
#include <qwt_plot_layout.h>

void alignCanvasToScales(QwtPlot *plot)
{
    plot->plotLayout()->setAlignCanvasToScales(true);
}
