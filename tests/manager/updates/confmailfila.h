#pragma once
// Rows of the mail-account table ConfMail in the main database, for the tests of mail sending.

#include "appstate.h"
#include "basedatos.h"

#include <QStringList>

namespace bv::test {

// Apli, CodUsu, Email, Smtp, Puerto, Ssl, Usuario, Password, Outlook, VisMsg, Portal;
// "~" stands for Null.
inline void insertConfMail(const QStringList &r)
{
    QStringList values;
    for (const QString &v : r)
        values << (v == QStringLiteral("~") ? QStringLiteral("NULL") : bv::sqlQuote(v));
    EjecutarSql(QStringLiteral("INSERT INTO ConfMail (Apli, CodUsu, Email, Smtp, Puerto, Ssl, Usuario, Password, "
                               "Outlook, VisMsg, Portal) VALUES (") +
                    values.join(QLatin1Char(',')) + QLatin1Char(')'),
                appState().Conexiones.Principal);
}

} // namespace bv::test
