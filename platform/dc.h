// Device contexts and bitmaps, enough to compose a picture off screen and copy
// it to a window: a 24-bit bottom-up bitmap drawn unscaled into a memory
// bitmap, then one blit.
#pragma once

#include <memory>

#include "platform/inert_calls.h"
#include "platform/win_types.h"

class COutlinedText;
class CWnd;

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // positive: the first row stored is the bottom one
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct RGBQUAD {
    BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

inline constexpr DWORD BI_RGB = 0;
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr DWORD SRCCOPY = 0x00CC0020;

class CBitmap {
public:
    CBitmap();
    ~CBitmap();
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    bool CreateCompatibleBitmap(class CDC* dc, int width, int height);
    void DeleteObject();
    // The size it was created with; 0 when it holds none.
    int GetWidth() const;
    int GetHeight() const;

    struct Impl;
    Impl* GetImpl() const { return impl_.get(); }

private:
    std::unique_ptr<Impl> impl_;
};

class CDC : public CInertDCCalls {
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // A memory context that draws into the bitmap selected into it.
    bool CreateCompatibleDC(CDC* dc);
    void DeleteDC();
    // Returns the bitmap selected before, or none.
    CBitmap* SelectObject(CBitmap* bitmap);
    // Draws the part of a 24-bit uncompressed bitmap that falls inside this
    // context; the source is never scaled, so the two sizes must agree.
    int StretchDIBits(int x, int y, int width, int height, int src_x, int src_y, int src_width, int src_height,
                      const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
    bool BitBlt(int x, int y, int width, int height, CDC* src, int src_x, int src_y, DWORD rop);
    // Draws the block with its top-left corner at (x, y), over what a
    // window's painting has drawn there.
    void DrawOutlinedText(const COutlinedText& text, int x, int y);

    struct Impl;

protected:
    std::unique_ptr<Impl> impl_;
};

// Painting of one window: begins with the invalid area filled with the
// window's background colour, ends when destroyed.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC() override;
};
