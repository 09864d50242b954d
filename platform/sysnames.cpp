/*
 * Gives the computer's and the logged-in user's names. The computer's name comes from the
 * BRIVANE_COMPUTERNAME override when it is set, else from the host name cut at its first dot. The
 * user's name is the first set variable among USER, LOGNAME and USERNAME; on Unix it then falls
 * back to the account database entry of the real user id.
 */
#include "sysnames.h"

#include <QSysInfo>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>

#include <vector>
#endif

namespace bv {

QString computerName()
{
    const QString forced = qEnvironmentVariable("BRIVANE_COMPUTERNAME");
    if (!forced.isEmpty())
        return forced;
    QString host = QSysInfo::machineHostName();
    const int dot = host.indexOf(QLatin1Char('.'));
    // Only a dot past the first character cuts: "pc1.corp.local" gives "pc1", while ".local" stays
    // whole.
    if (dot > 0)
        host.truncate(dot);
    return host;
}

QString userName()
{
    for (const char *var : {"USER", "LOGNAME", "USERNAME"}) {
        const QString user = qEnvironmentVariable(var);
        if (!user.isEmpty())
            return user;
    }
#ifdef Q_OS_UNIX
    // Services, cron and containers may leave the variables unset: ask the account database.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system sets no limit, so 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
#endif
    return {};
}

} // namespace bv
