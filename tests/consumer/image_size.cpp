// Prints the image size of a DICOM file: "ROWS x COLUMNS, BITS bits".
#include <vesk/dicom/dicom_file.h>
#include <cstdio>

// A name the library also uses for a helper of its own, which lives in
// namespace vesk and so leaves this one free.
int ReadU16(const CElement* e)  // a US value, or -1
{
    return e && e->GetUint16() ? int{*e->GetUint16()} : -1;
}

int main(int argc, char** argv)
{
    CDicomFile file;
    if (argc != 2 || file.Load(argv[1]).IsError()) return 1;
    const CElement* root = file.GetRoot();
    std::printf("%d x %d, %d bits\n", ReadU16(root->SearchElement(0x0028, 0x0010)),
                ReadU16(root->SearchElement(0x0028, 0x0011)), ReadU16(root->SearchElement(0x0028, 0x0100)));
}
