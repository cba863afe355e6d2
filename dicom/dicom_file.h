// A tree builder with its own file reader: load a DICOM file by path.
#pragma once

#include "dicom/file_tag_reader.h"
#include "dicom/perser.h"

class CDicomFile {
public:
    CDicomFile() { perser.Bind(&file_reader); }

    // Opens, parses and closes the file. When the open fails the tree of the
    // previous load stays.
    CResult Load(const char* path);
    CElement* GetRoot() const { return perser.GetRoot(); }

private:
    // Declared in this order so that the reader is destroyed first.
    CPerser perser;
    CFileTagReader file_reader;
};
