#pragma once
// The drawing vocabulary of the program's class library, kept as numbers
// rather than Qt types because settings, print forms, the print engine and
// its PDF writer store and compare them so: a colour is a 32-bit $00BBGGRR
// value (red in the low byte); system colours are negative ($FF000000 plus
// the system colour index) and stand for the desktop's colour of that
// element; pen and brush styles; font styles as a set.
#include <QtGlobal>
#include <initializer_list>

using TColor = qint32;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// System colours by element index.
constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000);
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;
constexpr TColor clHotLight = clSystemColor | 26;
constexpr TColor clGradientActiveCaption = clSystemColor | 27;
constexpr TColor clGradientInactiveCaption = clSystemColor | 28;
constexpr TColor clMenuHighlight = clSystemColor | 29;
constexpr TColor clMenuBar = clSystemColor | 30;

// The red-green-blue value ($00BBGGRR) of a colour: a system colour becomes
// the value of that element in the standard desktop scheme (an unknown index
// gives black); any other colour is returned as it is.
TColor ColorToRGB(TColor color);
inline int GetRValue(TColor rgb) { return rgb & 0xFF; }
inline int GetGValue(TColor rgb) { return (rgb >> 8) & 0xFF; }
inline int GetBValue(TColor rgb) { return (rgb >> 16) & 0xFF; }

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame, psUserStyle, psAlternate };
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

// Font styles and sets of them (the order of the enumeration is the order the
// program numbers them in).
enum TFontStyle { fsBold = 0, fsItalic = 1, fsUnderline = 2, fsStrikeOut = 3, fsStrikeout = fsStrikeOut };

class TFontStyles {
public:
    constexpr TFontStyles() = default;
    constexpr TFontStyles(std::initializer_list<TFontStyle> styles)
    {
        for (TFontStyle s : styles)
            m_bits |= bit(s);
    }
    constexpr bool contains(TFontStyle s) const { return (m_bits & bit(s)) != 0; }
    constexpr bool isEmpty() const { return m_bits == 0; }
    constexpr TFontStyles& operator+=(TFontStyle s) { m_bits |= bit(s); return *this; }
    constexpr TFontStyles& operator-=(TFontStyle s) { m_bits &= ~bit(s); return *this; }
    constexpr unsigned bits() const { return m_bits; }
    // The class library's spelling of the same operations.
    constexpr bool Contains(TFontStyle s) const { return contains(s); }
    constexpr TFontStyles& Include(TFontStyle s) { return *this += s; }
    constexpr TFontStyles& Exclude(TFontStyle s) { return *this -= s; }
    constexpr bool Empty() const { return isEmpty(); }
    constexpr unsigned Bits() const { return bits(); }
    constexpr bool operator==(const TFontStyles&) const = default;

private:
    static constexpr unsigned bit(TFontStyle s) { return 1u << static_cast<unsigned>(s); }
    unsigned m_bits = 0;
};
