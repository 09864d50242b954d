/*
 * Thin wrappers for the browser's commands. The folder chooser forwards to ElegirCarpeta and
 * ignores the network flag. A document opens through the desktop's URL handler. The extension is
 * the text after the first dot.
 */
#include "shelldocs.h"

#include "ejecucion.h"

#include <QDesktopServices>
#include <QWidget>
#include <QUrl>

namespace bv::docs {

QString elegirCarpeta(QWidget *owner, const QString &titulo, long flags, bool)
{
    return ElegirCarpeta(owner, titulo, flags);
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
