// How fast cine (View > Play, P) shows the images of a series.
#pragma once

class CElement;

namespace vesk {

// The time from one image to the next, in ms, from the data set of the file
// shown: its Cine Rate (0018,0040) in images a second, else its Frame Time
// (0018,1063) in ms, else 10 images a second; at least 1 ms, at most a
// minute. No data set: 10 a second.
unsigned CineIntervalMs(const CElement* root);

}  // namespace vesk
