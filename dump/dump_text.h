// Prints an element tree for a person to read: one line per element and per
// item, indented by nesting, with the name and the value as UTF-8 text.
#pragma once

#include <cstdio>

#include "vesk/dicom/element.h"

// Walks the list that starts at `root` (a head node) and every item below
// it; stops at the first value that can no longer be read, with its failure.
CResult DumpText(const CElement* root, std::FILE* out = stdout);
