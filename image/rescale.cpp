#include "vesk/image/rescale.h"

#include <cmath>

#include "vesk/image/pixel_source.h"

vesk::Rescale vesk::RescaleOf(const ImageDescription& d)
{
    Rescale rescale;
    rescale.present = d.rescale_slope || d.rescale_intercept;
    if (d.rescale_slope && std::isfinite(*d.rescale_slope) && *d.rescale_slope != 0) rescale.slope = *d.rescale_slope;
    if (d.rescale_intercept && std::isfinite(*d.rescale_intercept)) rescale.intercept = *d.rescale_intercept;
    return rescale;
}
