/*
 * Builds the document store's folder tree under the data folder and decides which NIFs may name
 * folders in it. PrepararCarpetas resets the three folder paths in DocState. It then creates VuDav
 * and General, and unless only general documents are wanted, the company and client folders. An
 * existing folder whose name differs only in case is reused. Errors pass through g_error, which
 * points at the caller's string for one PrepararCarpetas call only.
 */
#include "carpetas.h"

#include "docstate.h"
#include "mensajes.h"
#include "paths.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Null outside PrepararCarpetas, so fallo then only returns false.
QString *g_error = nullptr;

bool fallo(const QString &texto)
{
    if (g_error)
        *g_error = texto;
    return false;
}

// Makes one level when it is missing; an existing folder of another case is reused.
bool hacer(const QString &padre, const QString &nombre, QString &resultado)
{
    // The resolved path is set even on failure; when no folder of any case exists it equals
    // padre/nombre, so mkdir with nombre makes that same path.
    resultado = CarpetaSinMayusculas(padre, nombre);
    const QFileInfo fi(resultado);
    if (fi.isDir())
        return true;
    if (fi.exists())
        return fallo(QStringLiteral("No se ha podido crear la carpeta %1: ya existe un fichero con "
                                    "ese nombre.").arg(resultado));
    if (!QDir(padre).mkdir(nombre))
        return fallo(QStringLiteral("No se ha podido crear la carpeta ") + resultado);
    return true;
}

} // namespace

bool NombreDeCarpetaDelAlmacen(const QString &nombre)
{
    static const char *const propias[] = {"General", "PlantillasDoc", "Privado"};
    for (const char *p : propias) {
        if (nombre.compare(QLatin1String(p), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool NifValidoComoCarpeta(const QString &nif)
{
    if (nif.isEmpty() || nif == QLatin1String(".") || nif == QLatin1String(".."))
        return false;
    if (NombreDeCarpetaDelAlmacen(nif))
        return false;
    static const QString prohibidos = QStringLiteral("<>:\"/\\|?*");
    for (const QChar c : nif) {
        if (c.unicode() < 32 || c.unicode() == 127 || prohibidos.contains(c))
            return false;
    }
    // A trailing space or dot is refused, so "B12345678." fails although every character passes.
    return !nif.endsWith(QLatin1Char(' ')) && !nif.endsWith(QLatin1Char('.'));
}

bool AceptarNif(const QString &nif, bool cliente)
{
    if (NifValidoComoCarpeta(nif))
        return true;
    const QString quien = cliente ? QStringLiteral("del cliente") : QStringLiteral("de la empresa");
    if (NombreDeCarpetaDelAlmacen(nif)) {
        MostrarMensaje(QStringLiteral("El NIF %1 (\"%2\") es el nombre de una carpeta propia de la "
                                      "gestión documental: no puede dar nombre a sus documentos.")
                           .arg(quien, nif),
                       16);
        return false;
    }
    MostrarMensaje(QStringLiteral("El NIF %1 (\"%2\") no puede dar nombre a una carpeta de "
                                  "documentos.")
                       .arg(quien, nif),
                   16);
    return false;
}

QString CarpetaSinMayusculas(const QString &padre, const QString &nombre)
{
    const QDir dir(padre);
    // An exact match wins; otherwise the first case-insensitive match in the listing, hidden
    // folders included; with none, the plain path is returned though it does not exist yet.
    if (QFileInfo(dir.filePath(nombre)).isDir())
        return dir.filePath(nombre);
    const QStringList carpetas = dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &c : carpetas) {
        if (c.compare(nombre, Qt::CaseInsensitive) == 0)
            return dir.filePath(c);
    }
    return dir.filePath(nombre);
}

QString RaizAlmacen(const QString &rutaDatos)
{
    // PrepararCarpetas resolves the root the same way, so both name the same VuDav folder whatever
    // its case.
    return CarpetaSinMayusculas(bv::paths::local(rutaDatos), QStringLiteral("VuDav"));
}

bool PrepararCarpetas(QString *error)
{
    DocValues &s = DocState;
    // A failure leaves empty every folder not yet reached; CarpetaGeneral keeps its path when a
    // later NIF check fails.
    s.CarpetaPublica.clear();
    s.CarpetaPrivada.clear();
    s.CarpetaGeneral.clear();
    if (error)
        error->clear();
    g_error = error;
    // Resets g_error on every return, so a later fallo never writes into the caller's string.
    struct Fin { ~Fin() { g_error = nullptr; } } fin;

    const QString datos = bv::paths::local(s.RutaDatos);
    if (s.RutaDatos.isEmpty() || !QFileInfo(datos).isDir())
        return fallo(QStringLiteral("No existe la carpeta de datos ") + s.RutaDatos);
    QString raiz;
    if (!hacer(datos, QStringLiteral("VuDav"), raiz))
        return false;
    QString general;
    if (!hacer(raiz, QStringLiteral("General"), general))
        return false;
    s.CarpetaGeneral = general;
    if (s.SoloGenerales)
        return true;

    if (!AceptarNif(s.NifEmpresa, false))
        return false;
    QString empresa;
    if (!hacer(raiz, s.NifEmpresa, empresa))
        return false;
    s.CarpetaPublica = empresa;

    QString privada;
    // With a client, the public folder is VuDav/<client NIF> and the private one VuDav/<company
    // NIF>/Privado/<client NIF>; the company folder is still made first.
    if (!s.NifCliente.isEmpty()) {
        if (!AceptarNif(s.NifCliente, true))
            return false;
        QString cliente;
        if (!hacer(raiz, s.NifCliente, cliente))
            return false;
        s.CarpetaPublica = cliente;
        QString privado;
        if (!hacer(empresa, QStringLiteral("Privado"), privado))
            return false;
        if (!hacer(privado, s.NifCliente, privada))
            return false;
    } else if (!hacer(empresa, s.NifEmpresa, privada)) {
        return false;
    }
    s.CarpetaPrivada = privada;
    return true;
}
