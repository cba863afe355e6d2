#include "vesk/dicom/dicom_file.h"

CResult CDicomFile::Load(const char* path)
{
    CResult result = file_reader.Open(path);
    if (result.IsSuccess()) {
        result = perser.Parse();
        file_reader.Close();
    }
    return result;
}
