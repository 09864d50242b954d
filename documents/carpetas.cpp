#include "carpetas.h"

#include "docstate.h"
#include "mensajes.h"
#include "paths.h"

#include <QDir>
#include <QFileInfo>

namespace {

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
    resultado = bv::paths::findNoCase(padre, nombre);
    const QFileInfo fi(resultado);
    if (fi.isDir())
        return true;
    if (fi.exists() || !QDir(padre).mkdir(QFileInfo(resultado).fileName()))
        return fallo(QStringLiteral("No se ha podido crear la carpeta ") + resultado);
    return true;
}

bool nifAceptado(const QString &nif, const QString &quien)
{
    if (NifValidoComoCarpeta(nif))
        return true;
    MostrarMensaje(QStringLiteral("El NIF de %1 (\"%2\") no puede dar nombre a una carpeta de "
                                  "documentos.").arg(quien, nif),
                   16);
    return false;
}

} // namespace

bool NifValidoComoCarpeta(const QString &nif)
{
    if (nif.isEmpty() || nif == QLatin1String(".") || nif == QLatin1String(".."))
        return false;
    static const QString prohibidos = QStringLiteral("<>:\"/\\|?*");
    for (const QChar c : nif) {
        if (c.unicode() < 32 || c.unicode() == 127 || prohibidos.contains(c))
            return false;
    }
    return !nif.endsWith(QLatin1Char(' ')) && !nif.endsWith(QLatin1Char('.'));
}

QString RaizAlmacen(const QString &rutaDatos)
{
    return bv::paths::findNoCase(bv::paths::local(rutaDatos), QStringLiteral("VuDav"));
}

bool PrepararCarpetas(QString *error)
{
    DocValues &s = DocState;
    s.CarpetaPublica.clear();
    s.CarpetaPrivada.clear();
    s.CarpetaGeneral.clear();
    if (error)
        error->clear();
    g_error = error;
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

    if (!nifAceptado(s.NifEmpresa, QStringLiteral("la empresa")))
        return false;
    QString empresa;
    if (!hacer(raiz, s.NifEmpresa, empresa))
        return false;
    s.CarpetaPublica = empresa;

    QString privada;
    if (!s.NifCliente.isEmpty()) {
        if (!nifAceptado(s.NifCliente, QStringLiteral("el cliente")))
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
