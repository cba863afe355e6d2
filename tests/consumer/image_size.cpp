// Prints the image size of a DICOM file: "ROWS x COLUMNS, BITS bits".
#include <cstdio>
#include "dicom/dicom_file.h"

int main(int argc, char** argv)
{
    CDicomFile file;
    if (argc != 2 || file.Load(argv[1]).IsError()) return 1;
    auto us = [&](std::uint16_t element) {  // a US value of group 0028, or -1
        const CElement* e = file.GetRoot()->SearchElement(0x0028, element);
        return e && e->GetUint16() ? int{*e->GetUint16()} : -1;
    };
    std::printf("%d x %d, %d bits\n", us(0x0010), us(0x0011), us(0x0100));
}
