#pragma once
// The drawing vocabulary of the original class library: colours as
// $00BBGGRR integers (system colours with the high byte $FF), pen and brush
// styles, and font styles as a set. Print forms, the print engine and its PDF
// writer speak it, so it is kept as numbers rather than Qt types.
#include <cstdint>
#include <initializer_list>

using TColor = std::int32_t;

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame, psUserStyle, psAlternate };
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
// Ordinals as the style-name helpers number them.
enum TFontStyle { fsBold = 0, fsItalic = 1, fsUnderline = 2, fsStrikeOut = 3 };

class TFontStyles {
public:
    constexpr TFontStyles() = default;
    constexpr TFontStyles(std::initializer_list<TFontStyle> styles)
    {
        for (TFontStyle s : styles)
            m_bits |= bit(s);
    }
    constexpr bool Contains(TFontStyle s) const { return (m_bits & bit(s)) != 0; }
    constexpr TFontStyles& Include(TFontStyle s) { m_bits |= bit(s); return *this; }
    constexpr TFontStyles& Exclude(TFontStyle s) { m_bits &= ~bit(s); return *this; }
    constexpr bool Empty() const { return m_bits == 0; }
    constexpr unsigned Bits() const { return m_bits; }
    constexpr bool operator==(const TFontStyles&) const = default;

private:
    static constexpr unsigned bit(TFontStyle s) { return 1u << static_cast<unsigned>(s); }
    unsigned m_bits = 0;
};

// The RGB value ($00BBGGRR) of a colour: plain colours as they are, system
// colours ($FF000000 + index) by the standard Windows palette, which is what a
// default desktop shows (an unknown index gives black).
TColor ColorToRGB(TColor color);
inline int GetRValue(TColor rgb) { return rgb & 0xFF; }
inline int GetGValue(TColor rgb) { return (rgb >> 8) & 0xFF; }
inline int GetBValue(TColor rgb) { return (rgb >> 16) & 0xFF; }
