// Prints an element tree, one line per element node, items depth first.
#pragma once

#include <cstdio>

#include "vesk/dicom/element.h"

// Walks the list that starts at `node` and every item below it; stops at the
// first value that can no longer be read, with its failure.
CResult DumpElementList(const CElement* node, std::FILE* out = stdout);
