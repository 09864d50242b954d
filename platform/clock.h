#pragma once
// The one clock of the system. Tests fix it to a moment; the running program reads the real time.

#include <QDate>
#include <QDateTime>

namespace bv {

class Clock
{
public:
    static QDateTime now();
    static QDate today() { return now().date(); }
    // Fixes the clock at a moment (tests). While fixed, the clock does not advance
    // unless advance() is called.
    static void setFixed(const QDateTime &moment);
    static void advance(qint64 msecs);
    static void reset();
    static bool isFixed();
};

} // namespace bv
