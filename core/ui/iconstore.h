#pragma once
// The system's picture lists, drawn by code so that any window can read them by position
// without a main window existing. Positions count from 1.

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace bv {

class IconStore
{
public:
    static constexpr int ImgLbotCount = 40;
    static constexpr int ImgLbot2Count = 15;
    static constexpr int StripCount = 12;
    static constexpr int Size = 16;

    // Position 1..40 of the main picture list (6 red cross, 12 tick, 17 back arrow,
    // 18/19 ascending/descending sort marks, 40 window icon). Null pixmap out of range.
    static QPixmap imgLbot(int index);
    // Position 1..15 of the dialogs' picture list (1 settings, 2 users, 3 copies, 4 restore,
    // 5 agenda, 6 updates, 8/9 accept/leave, 10 accept, 11 save, 12 client card,
    // 13-15 header and footer bands). Null pixmap out of range.
    static QPixmap imgLbot2(int index);

    // Icon n (1..12) of the message box's strip: 1 error, 2 warning, 3 information,
    // 4 question, 5 people, 6 keys, 7 magnifier, 8..12 spare. Transparent background.
    static QPixmap stripIcon(int n);
    // The same icon drawn over a solid background colour.
    static QPixmap stripIcon(int n, const QColor &background);
    // The whole strip, 192 x 16, on pure green (0, 255, 0).
    static QPixmap iconStrip();

    // The message box's icon number for the icon bits (flags & 112) of a style; 0 for none.
    static int stripIconForFlags(int flags);

    // Picture 40, as a window icon.
    static QIcon windowIcon();
};

} // namespace bv
