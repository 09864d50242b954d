#include "sysnames.h"

#include <QSysInfo>
#include <QtGlobal>

namespace bv {

QString computerName()
{
    const QString forced = qEnvironmentVariable("BRIVANE_COMPUTERNAME");
    if (!forced.isEmpty())
        return forced;
    QString host = QSysInfo::machineHostName();
    const int dot = host.indexOf(QLatin1Char('.'));
    if (dot > 0)
        host.truncate(dot);
    return host;
}

QString userName()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("LOGNAME");
    return user;
}

} // namespace bv
