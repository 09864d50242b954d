/*
 * Builds a whole sample installation on disk for the clock's current year. crear runs the steps in
 * order: folders, then every database made in a temporary engine instance and copied out as files,
 * then the business programs' databases attached in the fixed folder's instance, then starter
 * scripts, the document store, a splash bitmap, and the settings files last. One EntornoFijo lives
 * across all steps: crearBases and adjuntarProgramas point DEDAZIRE_DIR at the instance folder
 * they need, and it is put back when crear returns. Every helper reports failure by throwing
 * BvError through fallo, which crear turns into false and a message.
 */
#include "muestra.h"

#include "ajustescopias.h"
#include "archiver.h"
#include "basedatos.h"
#include "bverror.h"
#include "clock.h"
#include "documentos.h"
#include "esquema.h"
#include "ficini.h"
#include "filas.h"
#include "motor.h"
#include "motorsqlite.h"
#include "scrambler.h"
#include "sysnames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QSaveFile>
#include <QTemporaryDir>

#include <optional>

namespace bv::muestra {

namespace {

// Update-service account that ajustes writes into the fixed folder's settings file; the second
// value is stored only after passing through Codificar.
const char kUsuarioActualizacion[] = "MUESTRA";
const char kClaveActualizacion[] = "demo26";

// The databases the installation ships (copied into datos as .cop files; the manager's first
// start attaches them): as the engine names them, and as the installation's files name them.
struct Enviada
{
    // Name used in CREATE DATABASE, for matching schema scripts to this database without regard to
    // case, and for locating the engine's data file.
    QString base;
    // Stem of the files copied into datos: Comun gives Comun.mdf.cop and Comun_log.ldf.cop.
    QString fichero;
};
// Four shipped databases. crearBases creates them before the programs' databases and runs on them
// only the schema scripts whose database matches.
const QList<Enviada> kEnviadas{{"Comun", "Comun"},
                               {"Brivane", "Brivane"},
                               {"EmpreConta", "empreconta"},
                               {"Empresas", "empresas"}};

// A business program: its folder, the stem of its executables, and how far back its year is.
struct Programa
{
    // Folder under the installation; carpetasProgramas returns these in this array's order.
    const char *carpeta;
    const char *ejecutable;
    // Years back from the current one for the newest starter. In 2026 Renta gets Renta25.Exe and
    // Renta24.Exe, while Conta gets Conta26.Exe and Conta25.Exe.
    int retraso;  // income tax works on the year before
};
const Programa kProgramas[] = {
    {"BvOsi", "Dav", 0}, {"BvFac", "Factur", 0}, {"BvNom", "NomSql", 0}, {"BvRen", "Renta", 1}, {"BvCon", "Conta", 0}};

// Restores DEDAZIRE_DIR when the sample is done.
struct EntornoFijo
{
    // Both are read when the object is made, before any usar, so the destructor can tell an unset
    // variable from an empty one.
    QByteArray antes = qgetenv("DEDAZIRE_DIR");
    bool habia = qEnvironmentVariableIsSet("DEDAZIRE_DIR");
    void usar(const QString &carpeta) { qputenv("DEDAZIRE_DIR", carpeta.toUtf8()); }
    // Closes every engine connection first, then puts the variable back or unsets it if it was
    // absent. It runs on both the normal and the throwing exit from crear.
    ~EntornoFijo()
    {
        bv::db::engine().closeAll();
        if (habia)
            qputenv("DEDAZIRE_DIR", antes);
        else
            qunsetenv("DEDAZIRE_DIR");
    }
};

// Single failure path for the helpers: the BvError carries code 0 and is caught in crear, which
// hands its description to the caller.
[[noreturn]] void fallo(const QString &texto)
{
    throw BvError(0, QStringLiteral("Muestra"), texto);
}

QString cadena(const QString &base)
{
    // The authentication flag S matches the AutenSql=S that ajustes writes into every settings
    // file.
    return bv::ConnectionString::build(QStringLiteral("S"), base, servidor());
}

// `unaVez`: in one transaction (statements that reach no other database), so the file is
// written once rather than after every statement.
void ejecutar(const QStringList &sentencias, const QString &base, bool unaVez = false)
{
    const QString cs = cadena(base);
    // Engaged only when unaVez is set; the statements then share one transaction, and commit is
    // reached only after the whole list has run.
    std::optional<bv::db::Transaction> t;
    if (unaVez)
        t.emplace(cs);
    for (const QString &s : sentencias) {
        try {
            EjecutarSql(s, cs);
        } catch (const BvError &e) {
            fallo(QStringLiteral("No se ha podido preparar la base de datos ") + base + QStringLiteral(" (")
                  + e.descripcion() + QStringLiteral(")\n") + s);
        }
    }
    if (t)
        t->commit();
}

void copiar(const QString &origen, const QString &destino)
{
    // QFile::copy will not overwrite an existing file, so any earlier copy is removed first; an
    // empty origin counts as a failure.
    QFile::remove(destino);
    if (origen.isEmpty() || !QFile::copy(origen, destino))
        fallo(QStringLiteral("No se ha podido copiar ") + origen + QStringLiteral(" en ") + destino);
}

void vacio(const QString &fichero)
{
    // Opening with Truncate creates the file or cuts it to zero bytes. The empty file is the log
    // file that goes beside each data file.
    QFile f(fichero);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fallo(QStringLiteral("No se ha podido crear el fichero ") + fichero);
}

void carpeta(const QString &ruta)
{
    // mkpath also creates missing parents and succeeds on a folder that already exists.
    if (!QDir().mkpath(ruta))
        fallo(QStringLiteral("No se ha podido crear la carpeta ") + ruta);
}

void grabar(const QString &seccion, const QString &clave, const QString &valor, const QString &fichero)
{
    if (!GrabarIni(seccion, clave, valor, fichero))
        fallo(QStringLiteral("No se ha podido escribir ") + clave + QStringLiteral(" en ") + fichero);
}

// Every database is made in an instance of its own, then handed out: the shipped ones as
// .cop copies, the business programs' ones as data files in datos.
void crearBases(const QString &datos, const QList<BaseMuestra> &programas, int ano, EntornoFijo &entorno)
{
    // The temporary folder is deleted when it goes out of scope, so every copy out of it must
    // happen before this function returns.
    QTemporaryDir fabrica;
    if (!fabrica.isValid())
        fallo(QStringLiteral("No se ha podido crear una carpeta temporal"));
    // DEDAZIRE_DIR is pointed at the temporary folder before the instance is created, and
    // databaseFile later reads the files from that instance.
    entorno.usar(fabrica.path());
    bv::db::engine().createInstance(bv::ConnectionString::parse(cadena(QStringLiteral("master"))));
    for (const Enviada &e : kEnviadas)
        EjecutarSql(QStringLiteral("CREATE DATABASE ") + e.base, cadena(QStringLiteral("master")));
    for (const BaseMuestra &b : programas)
        EjecutarSql(QStringLiteral("CREATE DATABASE ") + b.nombre, cadena(QStringLiteral("master")));

    // A schema script runs only on the shipped database it names; scripts for any other database
    // are skipped here.
    for (const bv::SchemaScript &sc : bv::schemaScripts())
        for (const Enviada &e : kEnviadas)
            if (sc.database.compare(e.base, Qt::CaseInsensitive) == 0)
                ejecutar(bv::schemaStatements(sc.name), e.base, true);
    // The sample script and the shared rows run without a single transaction, because the shared
    // rows reach the other databases by three-part names.
    ejecutar(bv::schemaStatements(bv::sampleScriptName()), QStringLiteral("Brivane"));
    ejecutar(filasCompartidas(ano), QStringLiteral("Brivane"));
    for (const BaseMuestra &b : programas) {
        // The schema script and then the rows run together in one transaction on the program's own
        // database.
        ejecutar(bv::schemaStatements(b.esquema) + b.filas, b.nombre, true);
    }
    // Connections are closed before the data files are copied out.
    bv::db::engine().closeAll();

    const QString instancia = servidor();
    for (const Enviada &e : kEnviadas) {
        // Shipped databases go out as .mdf.cop files, each with an empty _log.ldf.cop; the
        // manager's first start attaches them.
        copiar(bv::db::SqliteEngine::databaseFile(instancia, e.base), datos + QLatin1Char('/') + e.fichero + QStringLiteral(".mdf.cop"));
        vacio(datos + QLatin1Char('/') + e.fichero + QStringLiteral("_log.ldf.cop"));
    }
    for (const BaseMuestra &b : programas) {
        // The programs' databases go out as plain .mdf and _log.ldf files, which adjuntarProgramas
        // attaches next.
        copiar(bv::db::SqliteEngine::databaseFile(instancia, b.nombre), datos + QLatin1Char('/') + b.nombre + QStringLiteral(".mdf"));
        vacio(datos + QLatin1Char('/') + b.nombre + QStringLiteral("_log.ldf"));
    }
}

// The workstation's own instance, holding the business programs' databases.
void adjuntarProgramas(const QString &datos, const QList<BaseMuestra> &programas, const QString &fija,
                       EntornoFijo &entorno)
{
    // From here on the engine works in the fixed folder's instance, which holds the attached
    // databases.
    entorno.usar(fija);
    const QString master = cadena(QStringLiteral("master"));
    bv::db::engine().createInstance(bv::ConnectionString::parse(master));
    for (const BaseMuestra &b : programas) {
        if (ExisteBaseDatos(b.nombre, master))
            continue;  // attached by an earlier, interrupted run: the file was just replaced
        const QString mdf = datos + QLatin1Char('/') + b.nombre + QStringLiteral(".mdf");
        const QString ldf = datos + QLatin1Char('/') + b.nombre + QStringLiteral("_log.ldf");
        // Names and paths go in as N-prefixed literals built by sqlQuote.
        EjecutarSql(QStringLiteral("EXEC sp_attach_db @dbname = N") + bv::sqlQuote(b.nombre)
                        + QStringLiteral(", @filename1 = N") + bv::sqlQuote(mdf) + QStringLiteral(", @filename2 = N")
                        + bv::sqlQuote(ldf),
                    master);
    }
    bv::db::engine().closeAll();
}

// The settings files: the suite's own, the business programs' (their data folder is datos),
// and the backup tools'.
void ajustes(const QString &instalacion, const QString &fija, const QString &datos, const QString &copias)
{
    const QString servidorSql = servidor();
    const QString compartido = instalacion + QStringLiteral("/VurUdo.ini");
    const QString equipo = fija + QStringLiteral("/VurUdo.ini");
    const QString modelos = instalacion + QStringLiteral("/Modelos");
    const QString aeat = fija + QStringLiteral("/AEAT");
    // RutaPdf points at Modelos in the installation and RutaInter at AEAT in the fixed folder.
    // Both folders are created before they are recorded.
    carpeta(modelos);
    carpeta(aeat);
    grabar("Confi", "MotorSql", QStringLiteral("SQLite"), equipo);
    grabar("Confi", "AutenSql", QStringLiteral("S"), equipo);
    grabar("Confi", "ConInter", QStringLiteral("N"), equipo);
    grabar("Confi", "RutaPdf", modelos, equipo);
    grabar("Confi", "RutaInter", aeat, equipo);
    // The firm's account at the update service, as the update wizard keeps it.
    grabar("Actualizacion", "Usuario", QString::fromLatin1(kUsuarioActualizacion), equipo);
    grabar("Actualizacion", "Clave", Codificar(QString::fromLatin1(kClaveActualizacion)), equipo);

    // fichero is a settings file in the fixed folder. clave, when set, is the key that receives
    // the data folder's path, so Impre.ini and Osi.ini get only the server and the authentication
    // flag.
    struct Ajuste { const char *fichero, *clave; };
    const Ajuste programas[] = {{"Impre.ini", nullptr},      {"Osi.ini", nullptr},           {"Dav.ini", "RutaOsi"},
                                {"Facturas.ini", "RutaInf"}, {"Nomina.ini", "RutaNom"},      {"Renta.ini", "RutaRen"},
                                {"Conta.ini", "RutaCon"}};
    for (const Ajuste &a : programas) {
        const QString f = fija + QLatin1Char('/') + QString::fromLatin1(a.fichero);
        grabar("Confi", "NomServidor", servidorSql, f);
        grabar("Confi", "AutenSql", QStringLiteral("S"), f);
        if (a.clave)
            grabar("Confi", QString::fromLatin1(a.clave), datos, f);
    }
    grabar("Confi", "Regimen", QStringLiteral("G"), fija + QStringLiteral("/Nomina.ini"));

    carpeta(copias);
    // Backup settings have automatic copies off, the summary on and a start time of 21:00:00.
    // grabarAjustes writes them in the backup tool's key order and puts its reason in porque.
    AjustesCopias c;
    c.NomServidor = servidorSql;
    c.RutaCopias = copias;
    c.AutenSql = QStringLiteral("S");
    c.CopiasAuto = QStringLiteral("N");
    c.CopDir = QStringLiteral("N");
    c.Resumen = QStringLiteral("S");
    c.HoraInicio = QStringLiteral("21:00:00");
    QString porque;
    if (!bv::copias::grabarAjustes(c, bv::copias::OrdenClaves::Herramienta, &porque))
        fallo(porque);
    // The copy wizard's destination, with its trailing separator.
    grabar("Copias", "UltimaRutaCopias", copias + QLatin1Char('/'), instalacion + QStringLiteral("/Copias.ini"));

    // Written last: its presence marks a finished installation.
    grabar("Confi", "Pedusu", Codificar(QStringLiteral("N")), compartido);
    grabar("Confi", "BloqueoApli", Codificar(QStringLiteral("N")), compartido);
    grabar("Confi", "NomServidor", servidorSql, compartido);
}

// The business programs: a starter per program and year that records its command line in
// ordenes.txt beside it and shows it through the stand-in program when there is a display.
void programas(const QString &instalacion, const QString &programa, int ano)
{
    const QString destino = instalacion + QStringLiteral("/bvprograma");
    if (!programa.isEmpty() && QFileInfo(programa).isFile() && QFileInfo(programa).absoluteFilePath() != destino) {
        copiar(programa, destino);
        // Owner execute bits are added so that the starters' -x test passes.
        QFile::setPermissions(destino, QFile::permissions(destino) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }
    // The script appends its own path and arguments to ordenes.txt. Then, if ../bvprograma is
    // executable and DISPLAY or WAYLAND_DISPLAY is non-empty, the script replaces itself with that
    // program, passing its own path first.
    const QByteArray guion =
        "#!/bin/sh\n"
        "# Stand-in for a business program of the suite: records the command line it was started\n"
        "# with in ordenes.txt beside it, and shows it when there is a display.\n"
        "carpeta=$(dirname \"$0\")\n"
        "printf '%s %s\\n' \"$0\" \"$*\" >> \"$carpeta/ordenes.txt\"\n"
        "programa=\"$carpeta/../bvprograma\"\n"
        "if [ -x \"$programa\" ] && [ -n \"$DISPLAY$WAYLAND_DISPLAY\" ]; then\n"
        "  exec \"$programa\" \"$0\" \"$@\"\n"
        "fi\n";
    for (const Programa &p : kProgramas) {
        const QString dir = instalacion + QLatin1Char('/') + QString::fromLatin1(p.carpeta);
        carpeta(dir);
        for (int y : {ano - p.retraso, ano - p.retraso - 1}) {
            const QString exe = dir + QLatin1Char('/') + QString::fromLatin1(p.ejecutable)
                                + QString::number(y % 100).rightJustified(2, QLatin1Char('0')) + QStringLiteral(".Exe");
            // QSaveFile writes to a temporary file and replaces the target only on commit, so a
            // failed write leaves no half-written script.
            QSaveFile f(exe);
            if (!f.open(QIODevice::WriteOnly) || f.write(guion) != guion.size() || !f.commit())
                fallo(QStringLiteral("No se ha podido escribir el fichero ") + exe);
            QFile::setPermissions(exe, QFile::permissions(exe) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
        }
    }
}

// Draws a 400x233 picture with a blue gradient banner holding the name and two lines of text below
// it, and saves it as BMP.
void splash(const QString &file)
{
    QImage img(400, 233, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 400, 0);
    g.setColorAt(0, QColor(0x1f, 0x5f, 0xa8));
    g.setColorAt(1, QColor(0x4f, 0x9f, 0xe0));
    p.fillRect(QRect(0, 0, 400, 70), g);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(34);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(20, 0, 380, 70), Qt::AlignVCenter, QStringLiteral("Brivane"));
    f.setPixelSize(18);
    f.setBold(false);
    p.setFont(f);
    p.setPen(QColor(0x1f, 0x3f, 0x68));
    p.drawText(QRect(20, 90, 370, 30), Qt::AlignLeft, QStringLiteral("Gestor de aplicaciones"));
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(Qt::darkGray);
    p.drawText(QRect(20, 190, 370, 20), Qt::AlignLeft, QStringLiteral("Gestión integral para asesorías y despachos"));
    p.end();
    if (!img.save(file, "BMP"))
        fallo(QStringLiteral("No se ha podido escribir el fichero ") + file);
}

} // namespace

QString servidor()
{
    // The result is the computer's name, a backslash and the fixed instance name.
    return bv::computerName() + QStringLiteral("\\BRIVANE");
}

QStringList carpetasProgramas()
{
    QStringList l;
    for (const Programa &p : kProgramas)
        l << QString::fromLatin1(p.carpeta);
    return l;
}

QStringList basesProgramas(int ano)
{
    // Names come in the order basesMuestra lists them, the same list that crear attaches.
    QStringList l;
    for (const BaseMuestra &b : basesMuestra(ano))
        l << b.nombre;
    return l;
}

bool crearPaqueteInstalador(const QString &instalacion, QString *error)
{
    // Collects whichever of the listed files exist. The manager's executable is the only one
    // required, and it is checked separately below.
    const QDir inst(instalacion);
    QStringList ficheros;
    for (const char *nombre : {"rovevuzu", "vudav", "vazov", "dazivoreza", "bvrecuperasql", "actubrivane",
                               "inicio.htm", "inicio_kv.htm"}) {
        const QString f = inst.filePath(QString::fromLatin1(nombre));
        if (QFileInfo(f).isFile())
            ficheros << f;
    }
    if (!QFileInfo(inst.filePath(QStringLiteral("rovevuzu"))).isFile()) {
        if (error)
            *error = QStringLiteral("No está el gestor de aplicaciones (rovevuzu) en ") + inst.absolutePath()
                + QStringLiteral(": no se prepara el paquete del instalador.");
        return false;
    }
    if (!inst.mkpath(QStringLiteral("portal"))) {
        if (error)
            *error = QStringLiteral("No se ha podido crear la carpeta ") + inst.filePath(QStringLiteral("portal"));
        return false;
    }
    // A zip archive is written under the .rar name. The result converts to false when writing
    // failed, and it then carries the reason.
    const archiver::Result r = archiver::writeZip(inst.filePath(QStringLiteral("portal/portal.rar")), ficheros);
    if (!r && error)
        *error = r.error;
    return r.ok;
}

bool crear(const QString &instalacion, const QString &fija, const QString &programa, QString *error)
{
    // Paths are made absolute so that the settings files and the attach statements record full
    // locations.
    const QString inst = QDir(instalacion).absolutePath();
    const QString fijo = QDir(fija).absolutePath();
    // ajustes writes the shared settings file last, so its presence means a finished installation,
    // and the folder is left alone.
    if (QFileInfo::exists(inst + QStringLiteral("/VurUdo.ini"))) {
        if (error)
            *error = QStringLiteral("La carpeta ") + inst + QStringLiteral(" ya tiene una instalación: no se toca.");
        return false;
    }
    // The year is read once, so every database and every starter agree on it even if the date
    // changes during the run.
    const int ano = bv::Clock::today().year();
    const QString datos = inst + QStringLiteral("/datos");
    const QString copias = fijo + QStringLiteral("/copias");
    // Declared outside the try, so its destructor restores DEDAZIRE_DIR whether the steps succeed
    // or throw.
    EntornoFijo entorno;
    try {
        carpeta(datos);
        carpeta(inst + QStringLiteral("/img"));
        carpeta(fijo);
        const QList<BaseMuestra> bases = basesMuestra(ano);
        // Databases are built before they are attached, and settings come last, after every file
        // they point to exists.
        crearBases(datos, bases, ano, entorno);
        adjuntarProgramas(datos, bases, fijo, entorno);
        programas(inst, programa, ano);
        QString porque;
        if (!crearAlmacenDocumentos(datos, &porque))
            fallo(porque);
        splash(inst + QStringLiteral("/img/splash.bmp"));
        ajustes(inst, fijo, datos, copias);
    } catch (const BvError &e) {
        if (error)
            *error = e.descripcion();
        return false;
    }
    return true;
}

} // namespace bv::muestra
