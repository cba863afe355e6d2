// The view: paints the loaded image unscaled at its top-left corner.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/wnd.h"

class CImageView : public CWnd {
public:
    bool PreCreateWindow(CREATESTRUCT& cs) override;

protected:
    void OnPaint() override;
    // Page Down and Page Up show the next and the previous frame of a
    // multi-frame file, Home and End the first and the last.
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

private:
    // One bitmap buffer for every paint; it only grows.
    static std::unique_ptr<std::uint8_t[]> dib_buffer;
    static std::int32_t dib_buffer_size;
};
