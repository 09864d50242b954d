/*
 * Converts Windows colour values to QColor and back, and lightens or blends them. A value with the
 * top bit set is a system colour, looked up in the application palette by its low byte. Any other
 * value is read as &H00BBGGRR. translateColor turns a system colour into its plain value through
 * oleColor and toOle. lightenColor and blendColor translate their inputs first and then work
 * channel by channel, so a system colour follows the current palette.
 */
#include "conversion.h"

#include <QApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace bv {

QColor oleColor(quint32 value)
{
    // A system colour's result depends on QApplication::palette() at the moment of the call, so it
    // changes when the palette does.
    if (value & 0x80000000u) {
        const QPalette pal = QApplication::palette();
        switch (value & 0xFF) {
        case 0:  return pal.color(QPalette::Base);            // scroll bar
        case 1:  return pal.color(QPalette::Window);          // desktop
        case 2:  return pal.color(QPalette::Highlight);       // active caption
        case 3:  return pal.color(QPalette::Mid);             // inactive caption
        case 4:  return pal.color(QPalette::Window);          // menu bar
        case 5:  return pal.color(QPalette::Base);            // window background
        case 6:  return pal.color(QPalette::Shadow);          // window frame
        case 7:  return pal.color(QPalette::WindowText);      // menu text
        case 8:  return pal.color(QPalette::Text);            // window text
        case 9:  return pal.color(QPalette::HighlightedText); // caption text
        case 13: return pal.color(QPalette::Highlight);
        case 14: return pal.color(QPalette::HighlightedText);
        case 15: return pal.color(QPalette::Button);          // button face
        case 16: return pal.color(QPalette::Dark);            // button shadow
        case 17: return pal.color(QPalette::Disabled, QPalette::Text);
        case 18: return pal.color(QPalette::ButtonText);
        case 20: return pal.color(QPalette::Light);           // button highlight
        case 21: return pal.color(QPalette::Shadow);          // 3D dark shadow
        case 22: return pal.color(QPalette::Midlight);        // 3D light
        case 23: return pal.color(QPalette::ToolTipText);
        case 24: return pal.color(QPalette::ToolTipBase);
        default: return pal.color(QPalette::Window);
        }
    }
    // The low byte is red: 0x00964B24 gives red 36, green 75 and blue 150.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

quint32 toOle(const QColor &color)
{
    return quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16);
}

} // namespace bv

namespace bv {

qint64 roundHalfEven(double x)
{
    // std::nearbyint follows the current rounding mode, so 2.5 gives 2 and 3.5 gives 4 only while
    // that mode is the default.
    return qint64(std::nearbyint(x)); // default rounding mode: to nearest, ties to even
}

quint32 translateColor(quint32 value)
{
    if (value & 0x80000000u)
        return toOle(oleColor(value));
    return value;
}

quint32 lightenColor(quint32 value, int n)
{
    const quint32 v = translateColor(value);
    // The product is taken before the division: with n 128, channel 0 gives 128 and channel 255
    // gives 128 + 127 = 255. The min caps the results an n above 255 would give.
    auto ch = [n](int x) { return std::min(255, n + (255 - n) * x / 255); };
    return oleRgb(ch(oleRed(v)), ch(oleGreen(v)), ch(oleBlue(v)));
}

quint32 blendColor(quint32 first, quint32 second, int weight)
{
    const quint32 a = translateColor(first);
    const quint32 b = translateColor(second);
    auto ch = [weight](int x1, int x2) {
        // With weight 128, red 255 against red 0 gives 128 * 255 / 255 + 0 = 128.
        return int(roundHalfEven(weight * x1 / 255.0 + (255 - weight) * x2 / 255.0));
    };
    // A weight outside 0..255 can put a channel out of range; the clamp keeps each channel within
    // 0..255.
    return oleRgb(std::clamp(ch(oleRed(a), oleRed(b)), 0, 255),
                  std::clamp(ch(oleGreen(a), oleGreen(b)), 0, 255),
                  std::clamp(ch(oleBlue(a), oleBlue(b)), 0, 255));
}

} // namespace bv
