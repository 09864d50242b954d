/*
 * Holds the single DocValues instance and fills it at start-up. LeerParametros splits a
 * ';'-separated line of up to twelve fields, taken from valores.txt when that file exists, else
 * from the given line, else from sample values. LeerConfiguracion then maps the application letter
 * through BasesDeAplicacion and reads the server, program folder and login mode from section
 * Confi. It builds both connection strings from the letter, CodEmpresa and Ejercicio, so it must
 * run after they are parsed. An unopenable valores.txt and a non-numeric field 7 raise BvError.
 */
#include "docstate.h"

#include "bverror.h"
#include "cadenaconexion.h"
#include "clock.h"
#include "ficini.h"
#include "paths.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

// Shared by every window; resetDocState replaces it with default values, which puts CodUsu back to
// "001".
DocValues DocState;

namespace {

const QString kConfi = QStringLiteral("Confi");

// The first line of a text file (Windows-1252 unless it reads as UTF-8), without its line end.
QString primeraLinea(const QString &ruta)
{
    QFile f(ruta);
    // A valores.txt that exists but cannot be opened raises error 53; there is no fall-back to the
    // command line.
    if (!f.open(QIODevice::ReadOnly))
        throw BvError(53, QStringLiteral("VuDav"),
                      QStringLiteral("No se puede leer el fichero ") + ruta);
    QByteArray linea = f.readLine();
    // Strips any trailing mix of CR and LF, so CRLF lines and a last line without a newline both
    // give the bare text.
    while (linea.endsWith('\n') || linea.endsWith('\r'))
        linea.chop(1);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString texto = utf8.decode(linea);
    // Windows-1252 is used only when the bytes are not valid UTF-8; plain ASCII reads the same
    // either way.
    if (!utf8.hasError())
        return texto;
    QStringDecoder ansi("windows-1252");
    return ansi.decode(linea);
}

} // namespace

void resetDocState()
{
    DocState = DocValues();
}

QString NombreAplicacion(const QString &letra)
{
    if (letra == QLatin1String("F")) return QStringLiteral("Facturación");
    if (letra == QLatin1String("C")) return QStringLiteral("Contabilidad");
    if (letra == QLatin1String("O") || letra == QLatin1String("E")) return QStringLiteral("Estimación");
    if (letra == QLatin1String("N")) return QStringLiteral("Nóminas");
    if (letra == QLatin1String("R")) return QStringLiteral("Renta");
    return QStringLiteral("Portal");
}

BasesAplicacion BasesDeAplicacion(const QString &letra, const QString &codEmpresa,
                                  const QString &ejercicio, bool vurudoEquipo)
{
    BasesAplicacion b;
    b.ficheroAjustes = QStringLiteral("VurUdo.ini");
    // The last two characters of the year: "2024" gives "24", so letter N uses catalog Nomina24. A
    // shorter year is used whole.
    const QString yy = ejercicio.right(2);
    if (letra == QLatin1String("C")) {
        b.principal = QStringLiteral("EmpreConta");
        b.empresa = QStringLiteral("BvCon") + codEmpresa;
        b.tieneEmpresa = true;
    } else if (letra == QLatin1String("O")) {
        b.principal = QStringLiteral("EmpreConta");
        b.empresa = QStringLiteral("BvOsi") + codEmpresa;
        b.tieneEmpresa = true;
    } else if (letra == QLatin1String("N")) {
        b.principal = b.empresa = QStringLiteral("Nomina") + yy;
    } else if (letra == QLatin1String("R")) {
        b.principal = b.empresa = QStringLiteral("Renta") + yy;
    } else if (letra == QLatin1String("F")) {
        b.principal = QStringLiteral("Empresas");
        b.empresa = QStringLiteral("BvEmp") + codEmpresa;
        b.tieneEmpresa = true;
        // F reads Facturas.ini and the Rutainf folder only on a machine without the machine
        // settings file.
        if (!vurudoEquipo) {
            b.ficheroAjustes = QStringLiteral("Facturas.ini");
            b.carpetaRutainf = true;
        }
    } else {
        b.principal = b.empresa = QStringLiteral("Brivane");
    }
    return b;
}

QString CadenaConexion(const QString &servidor, const QString &autenSql, const QString &catalogo)
{
    // Example: server "SRV\SQL" and catalog "BvEmp7" give the login prefix followed by "Initial
    // Catalog=BvEmp7;Data Source=SRV\SQL".
    return ConnectionPrefix(autenSql) + QStringLiteral("Initial Catalog=") + catalogo +
           QStringLiteral(";Data Source=") + servidor;
}

QString FicheroValores()
{
    return bv::paths::findNoCase(bv::paths::installFolder(), QStringLiteral("valores.txt"));
}

void LeerParametros(const QString &linea)
{
    DocValues &s = DocState;
    // Set before parsing, so a line with fewer than twelve fields keeps "001".
    s.CodUsu = QStringLiteral("001");
    const QString valores = FicheroValores();
    // valores.txt wins over the command line whenever it exists as a regular file.
    const bool hayValores = QFileInfo(valores).isFile();
    if (!linea.isEmpty() || hayValores) {
        // The appended ';' ends the last field: "a;b" becomes "a;b;" and yields fields 1 and 2,
        // then the loop stops with no separator left. Fields after the twelfth are ignored.
        QString resto = (hayValores ? primeraLinea(valores) : linea) + QLatin1Char(';');
        // Fields missing at the end keep these.
        s.SoloGenerales = false;
        s.VistaEmpresa = true;
        for (int campo = 1; campo <= 12; ++campo) {
            const qsizetype p = resto.indexOf(QLatin1Char(';'));
            if (p < 0)
                break;
            const QString valor = resto.left(p);
            resto = resto.mid(p + 1);
            switch (campo) {
            case 1: s.RutaDatos = valor; break;
            case 2: s.NifCliente = valor; break;
            case 3: s.NomCliente = valor; break;
            case 4:
                // Only the first character is kept, and NombreAplicacion compares exactly, so a
                // lower-case letter is named Portal.
                s.LetraAplicacion = valor.left(1);
                s.NomAplicacion = NombreAplicacion(s.LetraAplicacion);
                break;
            case 5: s.NifEmpresa = valor; break;
            case 6: s.NomEmpresa = valor; break;
            case 7: {
                // A whole number with no further use; anything else is outside the format.
                bool ok = true;
                if (!valor.trimmed().isEmpty())
                    valor.trimmed().toLongLong(&ok);
                if (!ok)
                    throw BvError(13, QStringLiteral("VuDav"),
                                  QStringLiteral("No coinciden los tipos (campo 7 de la línea de "
                                                 "órdenes: \"%1\")").arg(valor));
                break;
            }
            case 8: s.CodEmpresa = valor; break;
            case 9: s.CodCliente = valor; break;
            case 10: s.Ejercicio = valor; break;
            case 11:
                // Only an exact "S" limits the browser to general documents; anything else, "s"
                // included, gives the company view.
                s.SoloGenerales = valor == QLatin1String("S");
                s.VistaEmpresa = !s.SoloGenerales;
                break;
            case 12: s.CodUsu = valor; break;
            }
        }
    } else {
        // No command line and no valores.txt: a sample client of a sample company.
        s.RutaDatos = bv::paths::installFolder();
        s.NifCliente = QStringLiteral("12345678Z");
        s.NomCliente = QStringLiteral("CLIENTE DE EJEMPLO");
        s.NifEmpresa = QStringLiteral("B12345674");
        s.NomEmpresa = QStringLiteral("EMPRESA DE EJEMPLO, S.L.");
        s.LetraAplicacion = QStringLiteral("F");
        s.NomAplicacion = NombreAplicacion(s.LetraAplicacion);
        s.CodEmpresa = QStringLiteral("1");
        s.CodCliente = QStringLiteral("1");
        s.Ejercicio = QString::number(bv::Clock::today().year());
    }
    LeerConfiguracion();
}

void LeerConfiguracion()
{
    DocValues &s = DocState;
    // Whether the machine settings file exists decides the F branch of BasesDeAplicacion.
    const bool vurudoEquipo = QFileInfo(bv::paths::machineSettingsFile()).isFile();
    const BasesAplicacion b =
        BasesDeAplicacion(s.LetraAplicacion, s.CodEmpresa, s.Ejercicio, vurudoEquipo);
    if (b.carpetaRutainf) {
        // In this case both the server and the program folder come from Facturas.ini.
        const QString facturas = QStringLiteral("c:\\dedazire\\Facturas.ini");
        s.NomServidor = LeerIni(kConfi, QStringLiteral("NomServidor"), facturas);
        s.RutaAplicacion = LeerIni(kConfi, QStringLiteral("Rutainf"), facturas);
    } else {
        s.NomServidor = LeerIni(kConfi, QStringLiteral("NomServidor"),
                                bv::paths::sharedSettingsFile());
        s.RutaAplicacion = bv::paths::installFolder();
    }
    s.AutenSql = LeerIni(kConfi, QStringLiteral("AutenSql"),
                         QStringLiteral("c:\\dedazire\\") + b.ficheroAjustes);
    // Any value other than exactly "S" becomes "N".
    if (s.AutenSql != QLatin1String("S"))
        s.AutenSql = QStringLiteral("N");
    s.CadenaPrincipal = CadenaConexion(s.NomServidor, s.AutenSql, b.principal);
    // Letters without a company database of their own (N, R and the rest) reuse the main string.
    s.CadenaEmpresa = b.tieneEmpresa ? CadenaConexion(s.NomServidor, s.AutenSql, b.empresa)
                                     : s.CadenaPrincipal;
}
