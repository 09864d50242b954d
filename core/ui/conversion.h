#pragma once
// Windows colour values (&H00BBGGRR, or a system colour when the top bit is set) and
// twips, as the forms are designed, turned into what Qt draws with. This is the one place
// colours are converted, lightened and blended.

#include <QColor>

namespace bv {

// &H00BBGGRR to a colour; a value with the top bit set names a system colour
// (its low byte is the index: 5 window, 8 window text, 13 highlight, 14 highlighted text,
// 15 button face, 18 button text, ...).
QColor oleColor(quint32 value);
// A colour back to &H00BBGGRR.
quint32 toOle(const QColor &color);

// System colour names used by the drawn controls.
constexpr quint32 SysWindowText = 0x80000008u;
constexpr quint32 SysHighlight = 0x8000000Du;
constexpr quint32 SysHighlightText = 0x8000000Eu;

// The blue of the suite's titles and labels.
constexpr quint32 kAzul = 0x00964B24;

// A system colour (top bit set) resolved to its plain &H00BBGGRR value; any other value
// comes back unchanged.
quint32 translateColor(quint32 value);

// Each channel x becomes n + (255 - n) * x / 255 (whole numbers): n 0 keeps the colour,
// n 255 gives white. The value is translated first.
quint32 lightenColor(quint32 value, int n);

// Each channel becomes nearest(w * x1 / 255 + (255 - w) * x2 / 255), halves to even;
// both colours translated. blendColor(c, 0, w) darkens c to w/255.
quint32 blendColor(quint32 first, quint32 second, int weight);

// Channels of a plain &H00BBGGRR value.
constexpr int oleRed(quint32 v) { return int(v & 0xFF); }
constexpr int oleGreen(quint32 v) { return int((v >> 8) & 0xFF); }
constexpr int oleBlue(quint32 v) { return int((v >> 16) & 0xFF); }
constexpr quint32 oleRgb(int r, int g, int b)
{
    return quint32(r & 0xFF) | (quint32(g & 0xFF) << 8) | (quint32(b & 0xFF) << 16);
}

// Whole number nearest to x, a half going to the even neighbour.
qint64 roundHalfEven(double x);

// Twips to pixels, 15 a pixel.
constexpr int twips(double t) { return int(t / 15.0 + (t >= 0 ? 0.5 : -0.5)); }
constexpr int toTwips(int pixels) { return pixels * 15; }

} // namespace bv
