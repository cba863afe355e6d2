// What the tests of the parser and of hostile input share: files written in
// memory, and loading one with what the load printed.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/tree_text.h"
#include "tools/dicom_writer.h"
#include "tools/memory_file.h"
#include "vesk/dicom/dicom_file.h"
#include "vesk/dicom/messages.h"

namespace vesk::test {

inline std::string Str(const DicomWriter::Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// A file of explicit VR little endian after preamble and prefix, or a bare
// implicit-VR data set.
inline DicomWriter NewFile(bool explicit_vr)
{
    DicomWriter w(explicit_vr);
    if (explicit_vr) w.Preamble();
    return w;
}

// The "[壊れたタグ]" report of one record, as the parser prints it.
inline std::string BrokenReport(const std::string& line)
{
    return std::string(vesk::text::kBrokenTag) + "\n" + line + "\n";
}

struct Loaded {
    CResult result;
    std::string tree;
    std::string out;  // standard output during the load
};

inline Loaded LoadWith(CDicomFile& file, const std::string& path)
{
    Loaded loaded;
    testing::internal::CaptureStdout();
    loaded.result = file.Load(path.c_str());
    loaded.out = testing::internal::GetCapturedStdout();
    loaded.tree = Render(file.GetRoot());
    return loaded;
}

inline Loaded LoadBytes(const DicomWriter& w)
{
    const MemoryFile held(w.bytes().data(), w.bytes().size());
    CDicomFile file;
    return LoadWith(file, held.path());
}

}  // namespace vesk::test
