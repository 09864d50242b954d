#include "shelldocs.h"

#include "dialogs.h"

#include <QDesktopServices>
#include <QUrl>

namespace bv::docs {

QString elegirCarpeta(QWidget *, const QString &titulo, long, bool)
{
    return bv::dialogs().chooseFolder(titulo, QString());
}

bool abrirConPrograma(const QString &fichero, long)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(fichero));
}

QString extensionFichero(const QString &nombre)
{
    const qsizetype p = nombre.indexOf(QLatin1Char('.'));
    return p < 0 ? QString() : nombre.mid(p + 1);
}

} // namespace bv::docs
