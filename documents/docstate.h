#pragma once
// The document manager's process-wide values (DocState), its command line of twelve fields
// separated by ";" (or the first line of `valores.txt` beside the program), the application
// letters, and the settings and connection strings each letter uses.

#include <QString>

// Set at start-up from the command line and the settings; read by every window of the program.
struct DocValues
{
    QString RutaDatos;        // data folder (field 1), as the command line gives it
    QString CarpetaPublica;   // folder of the public tree (a path of this machine)
    QString NomAplicacion;    // name of the application letter
    QString CarpetaPrivada;   // folder of the private tree
    QString LetraAplicacion;  // first character of field 4, unchanged ("G" from the manager)
    QString Ejercicio;        // fiscal year (field 10)
    QString NifEmpresa;       // company NIF (field 5)
    QString NifCliente;       // client NIF (field 2); empty: no client chosen
    QString NomEmpresa;       // field 6
    QString NomCliente;       // field 3
    QString CodEmpresa;       // field 8 ("0": none)
    QString CodCliente;       // field 9
    bool SoloGenerales = false;  // field 11 "S": only the general documents
    bool VistaEmpresa = false;   // the browser shows the company view
    QString CarpetaGeneral;   // folder of the general documents
    QString NomServidor;      // machine\instance
    QString CadenaPrincipal;  // connection string of the application's main database
    QString CadenaEmpresa;    // of the company's own database (= CadenaPrincipal when none)
    QString RutaAplicacion;   // folder of the program's own files
    QString AutenSql;         // "S" administrator login, "N" integrated login
    QString RutaLogCorreo;    // folder of LogMail.txt and of the help file
    QString CodUsu = QStringLiteral("001");  // user code (field 12)
    QString LineaComandos;    // the command line as received
    QString FicheroIdioma;    // path of VerodUdu.ini when it exists at start-up, else empty
};
extern DocValues DocState;

// Back to the values before start-up (tests).
void resetDocState();

// The application's name for a letter (exact, upper case only): F Facturación,
// C Contabilidad, O and E Estimación, N Nóminas, R Renta, any other Portal.
QString NombreAplicacion(const QString &letra);

// What a letter reads: the catalogs of the main and company databases, the settings file
// whose section Confi gives the server and login mode, and whether the program folder is the
// invoicing program's data folder (key Rutainf of c:\dedazire\Facturas.ini).
struct BasesAplicacion
{
    QString principal;
    QString empresa;
    QString ficheroAjustes;  // "VurUdo.ini" or "Facturas.ini"
    bool carpetaRutainf = false;
    bool tieneEmpresa = false;  // C, F and O connect to a company database of their own
};
// `vurudoEquipo`: whether c:\dedazire\VurUdo.ini exists (it decides for "F").
BasesAplicacion BasesDeAplicacion(const QString &letra, const QString &codEmpresa,
                                  const QString &ejercicio, bool vurudoEquipo);

// The connection string for a server, a login mode ("S" exactly is the administrator) and
// a catalog.
QString CadenaConexion(const QString &servidor, const QString &autenSql, const QString &catalogo);

// The file valores.txt beside the program (found without regard to case; it may not exist).
QString FicheroValores();

// Fills DocState from the first line of valores.txt when the file exists, else from `linea`;
// without either, from a sample company and client. Fields missing at the end keep their
// values. Ends with LeerConfiguracion. A field 7 that is not a whole number raises BvError 13
// after the fields before it are read.
void LeerParametros(const QString &linea);

// Reads server, login mode and program folder for DocState.LetraAplicacion and builds
// CadenaPrincipal and CadenaEmpresa.
void LeerConfiguracion();
