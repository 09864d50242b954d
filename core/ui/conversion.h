#pragma once
// Windows colour values (&H00BBGGRR, or a system colour when the top bit is set) and
// twips, as the forms are designed, turned into what Qt draws with.

#include <QColor>

namespace bv {

// &H00BBGGRR to a colour; a value with the top bit set names a system colour
// (its low byte is the index: 5 window, 8 window text, 15 button face, 18 button text, ...).
QColor oleColor(quint32 value);
// A colour back to &H00BBGGRR.
quint32 toOle(const QColor &color);

// Twips to pixels, 15 a pixel.
constexpr int twips(double t) { return int(t / 15.0 + (t >= 0 ? 0.5 : -0.5)); }
constexpr int toTwips(int pixels) { return pixels * 15; }

} // namespace bv
