// Stored sample values to the file's own units (the modality values: HU for
// CT) and back, by the file's Rescale Slope and Intercept.
#pragma once

#include <cmath>

namespace vesk {

struct ImageDescription;

struct Rescale {
    double slope = 1.0;
    double intercept = 0.0;
    // Whether the file has a Rescale Slope or Intercept, so that its values
    // are meant in modality units.
    bool present = false;

    double ToModality(double stored) const { return stored * slope + intercept; }
    double ToStored(double modality) const { return (modality - intercept) / slope; }
    // A window's width, which the intercept does not move.
    double WidthToModality(double stored) const { return stored * std::abs(slope); }
    double WidthToStored(double modality) const { return modality / std::abs(slope); }
};

// The slope is the file's where it is finite and not zero, else 1; the
// intercept the file's where it is finite, else 0.
Rescale RescaleOf(const ImageDescription& description);

}  // namespace vesk
