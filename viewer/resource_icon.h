// Icon 128 of the viewer: a grey-scale slice on a dark film, in 32 x 32 and
// 16 x 16 pixels of the 16-colour palette.
#pragma once

#include "platform/resources.h"

extern const IconImage kIcon32;
extern const IconImage kIcon16;
