#pragma once
// The two digits that name a year's databases and programs.

#include <QString>

namespace bv {

// The year's last two digits with the leading zero ("09" for 2009, "00" for 2000, "99" for -1).
inline QString yearDigits(int year)
{
    return QString::number(((year % 100) + 100) % 100).rightJustified(2, QLatin1Char('0'));
}

} // namespace bv
