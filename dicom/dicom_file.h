// A tree builder with its own file reader: load a DICOM file by path.
#pragma once

#include "vesk/dicom/file_tag_reader.h"
#include "vesk/dicom/perser.h"

class CDicomFile {
public:
    // Values above this size are read from the file when they are first
    // asked for, not during the parse.
    static constexpr std::int64_t kDeferredValueBytes = 4096;

    CDicomFile()
    {
        file_reader.DeferValuesAbove(kDeferredValueBytes);
        perser.Bind(&file_reader);
    }

    // Opens, parses and closes the file; the tree keeps its own descriptor
    // of the file for the values it left there. When the open fails the tree
    // of the previous load stays.
    CResult Load(const char* path);
    CElement* GetRoot() { return perser.GetRoot(); }
    const CElement* GetRoot() const { return perser.GetRoot(); }
    // Where the reports of values cut short go (standard output by default).
    void SetBrokenTagSink(vesk::BrokenTagSink sink) { perser.SetBrokenTagSink(std::move(sink)); }

private:
    // Declared in this order so that the reader is destroyed first.
    CPerser perser;
    CFileTagReader file_reader;
};
