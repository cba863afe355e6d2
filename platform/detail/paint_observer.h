// Inside the layer: the paint observer (SetPaintObserver) told of the
// paints of a control that the toolkit draws itself.
#pragma once

class CWnd;

void ReportPaint(CWnd* window);
