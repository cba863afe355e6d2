// What a scan keeps of one image file: the keys that place it in its study
// and series, read up to its pixel data and never further.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace vesk {

struct ImageKeys {
    std::string path;
    std::string study_uid;
    std::string series_uid;
    std::string sop_uid;
    std::optional<std::int64_t> series_number;
    std::string series_description;  // UTF-8
    std::string modality;
    std::optional<std::int64_t> instance_number;
    // Image Position and Orientation (Patient): where the first pixel is and
    // the row and column direction cosines.
    std::optional<std::array<double, 3>> position;
    std::optional<std::array<double, 6>> orientation;
    std::optional<double> slice_location;
    std::int64_t frames = 1;
    std::string acquisition_time;  // as stored, HHMMSS.FFFFFF
    std::string patient_name;      // UTF-8, its groups as stored
};

// Why a file is not an image of the scan.
enum class NotAnImage {
    Unreadable,   // cannot be opened or read
    NotDicom,     // holds no element the parse accepts
    NoPixelData,  // a DICOM file without an image (a report, a DICOMDIR)
};

struct KeysRead {
    std::optional<ImageKeys> keys;
    NotAnImage why = NotAnImage::Unreadable;  // when there are no keys
};

// Reads the file at `path` up to its pixel data; the file is closed again
// before this returns.
KeysRead ReadImageKeys(const std::string& path);

}  // namespace vesk
