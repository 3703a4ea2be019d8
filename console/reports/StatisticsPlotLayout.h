#pragma once

class QwtPlot;

// Lines the plot's canvas up with its scales.
void alignCanvasToScales(QwtPlot *plot);
