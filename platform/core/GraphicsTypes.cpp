/*
 * Resolves a colour number to plain red, green and blue, taking system colours from a fixed table
 * instead of asking the desktop.
 */
#include "platform/core/GraphicsTypes.h"

namespace {

// The standard Windows system colours by index (COLOR_SCROLLBAR = 0 ...
// COLOR_MENUBAR = 30), as $00BBGGRR.
constexpr TColor kSystemColors[] = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xD77800, 0xF0F0F0,
};

}  // namespace

TColor ColorToRGB(TColor color)
{
    const auto u = static_cast<std::uint32_t>(color);
    if ((u & 0xFF000000u) == 0xFF000000u) {
        const std::uint32_t index = u & 0xFFu;
        if (index < sizeof kSystemColors / sizeof kSystemColors[0])
            return kSystemColors[index];
        return 0;
    }
    // Clears the high byte, so a value such as 0x1FFFFFFF comes out as 0xFFFFFF, with nothing
    // above the three colour bytes.
    return static_cast<TColor>(u & 0x00FFFFFFu);
}
