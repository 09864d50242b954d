/*
 * Runs the bcp command-line tool and exports query results as format and data file pairs for a
 * copy. CarpetaBcp holds the folder where bcp was found; LocalizarBcp fills it, and EjecutarOculto
 * prefixes it when the bare command will not start. ComandoBcp builds the command line from the
 * server and authentication in appState. The helpers map a program letter to a company-database
 * name, and ExportarConsulta writes a pair through the database engine and records both files in
 * the copy list.
 */
#include "modbcp.h"

#include "appstate.h"
#include "basedatos.h"
#include "bverror.h"
#include "carpetacopias.h"
#include "clsbackuprestore.h"
#include "motor.h"
#include "nombres.h"
#include "paths.h"
#include "process.h"

#include <QFileInfo>

QString &CarpetaBcp()
{
    // Empty until LocalizarBcp finds bcp.exe; it is then used as a prefix for the command line.
    static QString carpeta;
    return carpeta;
}

QString ComandoBcp(const QString &origen, const QString &datos, const QString &formato,
                   const QString &servidor, const QString &autenSql)
{
    // An empty formato gives queryout into datos; otherwise format mode writes datos with -f
    // formato. Example: origen "select 1", datos "x.dat", no formato, server "SRV", autenSql "N"
    // gives: Bcp "select 1" queryout x.dat -q -S SRV -T -N.
    QString s = formato.isEmpty()
                    ? QStringLiteral("Bcp \"") + origen + QStringLiteral("\" queryout ") + datos
                    : QStringLiteral("Bcp \"") + origen + QStringLiteral("\" format ") + datos +
                          QStringLiteral(" -f ") + formato;
    s += QStringLiteral(" -q -S ") + servidor;
    // "S" uses SQL login as sa; any other value uses a trusted connection.
    s += autenSql == QLatin1String("S") ? QStringLiteral(" -Usa") : QStringLiteral(" -T");
    s += QStringLiteral(" -N");
    return s;
}

QString ComandoBcp(const QString &origen, const QString &datos, const QString &formato)
{
    return ComandoBcp(origen, datos, formato, appState().NomServidor, appState().AutenSql);
}

int EjecutarOculto(const QString &linea)
{
    // First tries the line as given, then with the found folder in front; only when neither starts
    // is BvError 53 raised. A crash returns -1, otherwise the exit code.
    bv::process::Result r = bv::process::run(linea, true, 0);
    if (!r.started)
        r = bv::process::run(CarpetaBcp() + linea, true, 0);
    if (!r.started)
        throw BvError(53, QStringLiteral("EjecutarOculto"),
                      QStringLiteral("No se ha encontrado el archivo: ") + linea);
    return r.crashed ? -1 : r.exitCode;
}

void LocalizarBcp()
{
    const QString tools = QStringLiteral("Microsoft SQL Server\\80\\Tools\\Binn\\");
    auto existe = [](const QString &f) { return QFileInfo(bv::paths::local(f)).isFile(); };
    // Searches in order: the registry's SqlPath, the server's C share, the installation path the
    // server reports, and the local program folder; the first that holds bcp.exe wins. An
    // exception clears the folder, but finding nothing leaves the previous value.
    try {
        const QString s = LeerRegistro(HKEY_LOCAL_MACHINE_,
                                       QStringLiteral("SOFTWARE\\Microsoft\\Microsoft Sql Server\\80\\Tools\\ClientSetup"),
                                       QStringLiteral("SqlPath"));
        if (!s.isEmpty() && existe(s + QStringLiteral("\\Binn\\bcp.exe"))) {
            CarpetaBcp() = s + QStringLiteral("\\Binn\\");
            return;
        }
        const QString m = ServidorDeRuta(appState().NomServidor);
        const QString share = QStringLiteral("\\\\") + m + QStringLiteral("\\C\\Archivos de programa\\") + tools;
        if (existe(share + QStringLiteral("bcp.exe"))) {
            CarpetaBcp() = share;
            return;
        }
        // Connects to the server only to ask for its installation path, and disconnects before
        // checking that path on the server's share.
        clsBackupRestore b;
        const bool sa = appState().AutenSql == QLatin1String("S");
        b.Connect(appState().NomServidor, QStringLiteral("sa"), sa ? QStringLiteral("kd7243m") : QStringLiteral("sa"), !sa);
        const QString r = b.RutaServerSql();
        b.Disconnect();
        if (!r.isEmpty() && existe(QStringLiteral("\\\\") + m + QLatin1Char('\\') + r + QStringLiteral("bcp.exe"))) {
            CarpetaBcp() = QStringLiteral("\\\\") + m + QLatin1Char('\\') + r;
            return;
        }
        const QString local = QStringLiteral("C:\\Archivos de programa\\") + tools;
        if (existe(local + QStringLiteral("bcp.exe")))
            CarpetaBcp() = local;
    } catch (...) {
        CarpetaBcp().clear();
    }
}

QString PrefijoBaseEmpresa(QChar letra)
{
    // Case-insensitive; any other letter, including a null one, gives plain "Bv".
    switch (letra.toUpper().unicode()) {
    case 'C': return QStringLiteral("BvCon");
    case 'O': return QStringLiteral("BvOsi");
    case 'F': return QStringLiteral("BvEmp");
    default: return QStringLiteral("Bv");
    }
}

QString NombreBaseEmpresa(QChar letra, const QString &codigo)
{
    // The code is trimmed first, so 'F' with " 12 " gives "BvEmp12".
    return PrefijoBaseEmpresa(letra) + codigo.trimmed();
}

QString CadenaConexionEmpresa(qint32 codigo, const QString &letra)
{
    // An empty letter becomes a null character, which falls back to the "Bv" prefix.
    const QChar l = letra.isEmpty() ? QChar() : letra.at(0);
    return bv::ConnectionString::build(appState().AutenSql, NombreBaseEmpresa(l, QString::number(codigo)),
                                       appState().NomServidor);
}

namespace {

QString joinPath(const QString &folder, const QString &name)
{
    // Keeps the folder's own separator style and avoids doubling it when the folder already ends
    // with one.
    const QChar sep = folder.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\');
    return folder.endsWith(sep) ? folder + name : folder + sep + name;
}

} // namespace

void ExportarConsulta(const QString &carpeta, const QString &select, bv::copias::ListaCopia &lista,
                      const QString &tabla, const QString &prefijo)
{
    const QString fmt = joinPath(carpeta, prefijo + QStringLiteral(".fmt"));
    const QString dat = joinPath(carpeta, prefijo + QStringLiteral(".dat"));
    auto fallo = [&](const QString &why) {
        return BvError(75, QStringLiteral("ExportarConsulta"),
                       QStringLiteral("No se ha podido exportar el fichero %1: %2").arg(prefijo, why));
    };
    // Raises BvError 75 for an empty folder, an engine failure (carrying its description) or
    // missing output files.
    if (carpeta.trimmed().isEmpty())
        throw fallo(QStringLiteral("no hay carpeta de trabajo."));
    QString cadena = appState().Conexiones.Principal;
    // Without a main connection, exports from the brivane database on the current server.
    if (cadena.isEmpty())
        cadena = bv::ConnectionString::build(appState().AutenSql, QStringLiteral("brivane"), appState().NomServidor);
    const QString fmtLocal = bv::paths::local(fmt);
    const QString datLocal = bv::paths::local(dat);
    try {
        bv::db::engine().exportPair(bv::ConnectionString::parse(cadena), select, tabla, fmtLocal, datLocal);
    } catch (const BvError &e) {
        throw fallo(e.descripcion());
    }
    if (!QFileInfo(fmtLocal).isFile() || !QFileInfo(datLocal).isFile())
        throw fallo(QStringLiteral("no se han creado sus ficheros."));
    // Both files enter the list only after both exist, and in folder form rather than the local
    // form used for the check.
    lista.anadir(fmt);
    lista.anadir(dat);
}
