/*
 * Reads and writes the backup settings in section Confi of the settings file, builds the batch
 * text that registers the backup task on Windows, and registers this installation's daily crontab
 * entry. Reads go key by key through LeerIni; writes go through grabar, which stops at the first
 * key that fails and leaves the keys before it written. programarTarea checks the start time,
 * finds the backup program, copies this session's variables into the entry and hands it to the
 * scheduler, which uses tareaDeEstaInstalacion to pick out an older unsuffixed entry that starts
 * this same fixed folder.
 */
#include "ajustescopias.h"

#include "bverror.h"
#include "cp1252.h"
#include "ficini.h"
#include "mensajes.h"
#include "nombres.h"
#include "paths.h"
#include "process.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTime>

namespace bv::copias {

namespace {

// Section name used by every read and write in this file.
const QString kConfi = QStringLiteral("Confi");

// The file in the form LeerIni and GrabarIni take; ficheroAjustes maps it to this machine's path
// through paths::local.
QString fichero()
{
    return QString::fromLatin1(kFicheroAjustes);
}

// Session values the task needs to find the user's screen and this workstation's folder.
const char *const kEntorno[] = {"DEDAZIRE_DIR", "DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY",
                                "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "LANG"};

// A folder as one path, whichever way it was written (links resolved where it exists).
QString mismaRuta(const QString &carpeta)
{
    // canonicalFilePath is empty for a path that does not exist, so a missing folder falls back to
    // its cleaned absolute path; two spellings of a folder not yet created still compare equal.
    const QFileInfo fi(carpeta);
    const QString canonica = fi.canonicalFilePath();
    return canonica.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonica;
}

// Whether a task line of an earlier version starts the tool for this fixed folder: it names
// the folder in DEDAZIRE_DIR, or names none and this is the folder used without it.
bool tareaDeEstaInstalacion(const QString &linea)
{
    // When a line assigns DEDAZIRE_DIR more than once, the last non-empty value wins.
    QString carpeta;
    bool nombrada = false;
    for (const auto &[variable, valor] : bv::scheduler::lineEnvironment(linea)) {
        if (variable == QLatin1String("DEDAZIRE_DIR") && !valor.isEmpty()) {
            carpeta = valor;
            nombrada = true;
        }
    }
    // No non-empty DEDAZIRE_DIR on the line: the task ran with the default folder under the home
    // directory.
    if (!nombrada)
        carpeta = QDir::homePath() + QStringLiteral("/.local/share/dedazire");
    return mismaRuta(carpeta) == mismaRuta(paths::fixedFolder());
}

} // namespace

QString nombreTarea()
{
    // The digest is taken of the resolved fixed folder, so a link and its target give the same
    // task name.
    const QByteArray huella =
        QCryptographicHash::hash(mismaRuta(paths::fixedFolder()).toUtf8(), QCryptographicHash::Sha256);
    // Hex of the SHA-256 cut to its first 12 digits, so the name is kNombreTarea, a hyphen and 12
    // hex digits.
    return QString::fromLatin1(kNombreTarea) + QLatin1Char('-') + QString::fromLatin1(huella.toHex().left(12));
}

QString ficheroAjustes()
{
    return paths::local(fichero());
}

bool existenAjustes()
{
    return QFileInfo(ficheroAjustes()).isFile();
}

AjustesCopias leerAjustes()
{
    // Each key is a separate LeerIni call on the same file and section.
    const QString f = fichero();
    AjustesCopias a;
    a.NomServidor = LeerIni(kConfi, QStringLiteral("NomServidor"), f);
    a.RutaCopias = LeerIni(kConfi, QStringLiteral("RutaCopias"), f);
    a.AutenSql = LeerIni(kConfi, QStringLiteral("AutenSql"), f);
    a.CopiasAuto = LeerIni(kConfi, QStringLiteral("CopiasAuto"), f);
    a.CopDir = LeerIni(kConfi, QStringLiteral("CopDir"), f);
    a.Resumen = LeerIni(kConfi, QStringLiteral("Resumen"), f);
    a.HoraInicio = LeerIni(kConfi, QStringLiteral("HoraInicio"), f);
    a.Usuario = LeerIni(kConfi, QStringLiteral("Usuario"), f);
    a.Clave = LeerIni(kConfi, QStringLiteral("Clave"), f);
    return a;
}

// Keys are written in list order; a failure at the third key leaves the first two written.
static bool grabar(const QList<QPair<QString, QString>> &claves, QString *error)
{
    const QString f = fichero();
    for (const auto &[clave, valor] : claves) {
        bool ok = false;
        QString motivo;
        try {
            ok = GrabarIni(kConfi, clave, valor, f);
        } catch (const BvError &e) {
            motivo = e.descripcion();
        }
        // A false GrabarIni result with no exception gives the message without a reason; a BvError
        // adds its description after a space.
        if (!ok) {
            if (error)
                *error = QStringLiteral("No se ha podido grabar %1 en %2.%3")
                             .arg(clave, ficheroAjustes(),
                                  motivo.isEmpty() ? QString() : QLatin1Char(' ') + motivo);
            return false;
        }
    }
    return true;
}

bool grabarAjustes(const AjustesCopias &a, OrdenClaves orden, QString *error)
{
    using P = QPair<QString, QString>;
    // Default-constructed, so Clave is always written with no value, whatever a.Clave holds.
    const QString clave;  // the task needs no password on this system: never kept
    QList<P> claves;
    // Both orders write the same nine keys; only CopiasAuto moves, fourth for the tool's form and
    // last for the manager's copy.
    if (orden == OrdenClaves::Herramienta)
        claves = {P(QStringLiteral("NomServidor"), a.NomServidor),
                  P(QStringLiteral("RutaCopias"), a.RutaCopias),
                  P(QStringLiteral("AutenSql"), a.AutenSql),
                  P(QStringLiteral("CopiasAuto"), a.CopiasAuto),
                  P(QStringLiteral("CopDir"), a.CopDir),
                  P(QStringLiteral("Resumen"), a.Resumen),
                  P(QStringLiteral("HoraInicio"), a.HoraInicio),
                  P(QStringLiteral("Usuario"), a.Usuario),
                  P(QStringLiteral("Clave"), clave)};
    else
        claves = {P(QStringLiteral("NomServidor"), a.NomServidor),
                  P(QStringLiteral("RutaCopias"), a.RutaCopias),
                  P(QStringLiteral("AutenSql"), a.AutenSql),
                  P(QStringLiteral("CopDir"), a.CopDir),
                  P(QStringLiteral("Resumen"), a.Resumen),
                  P(QStringLiteral("HoraInicio"), a.HoraInicio),
                  P(QStringLiteral("Usuario"), a.Usuario),
                  P(QStringLiteral("Clave"), clave),
                  P(QStringLiteral("CopiasAuto"), a.CopiasAuto)};
    return grabar(claves, error);
}

// Only these two keys are written; the other seven keep what the file already had.
bool grabarServidor(const QString &nomServidor, const QString &autenSql, QString *error)
{
    return grabar({{QStringLiteral("NomServidor"), nomServidor},
                   {QStringLiteral("AutenSql"), autenSql}},
                  error);
}

// Zero-padded to two digits, seconds always "00": 14 and 30 give "14:30:00".
QString horaInicio(int hora, int minuto)
{
    return QStringLiteral("%1:%2:00")
        .arg(hora, 2, 10, QLatin1Char('0'))
        .arg(minuto, 2, 10, QLatin1Char('0'));
}

// The same program path is used in both variants; the password goes into the command line as
// given, untrimmed.
QByteArray textoTareaBat(const QString &hora, const QString &usuario, const QString &clave)
{
    const QString programa = QStringLiteral("C:\\Dedazire\\daZivoreza.exe");
    QString texto;
    // The at variant repeats the task on every day 1 to 31 of the month; the SCHTASKS variant
    // first deletes any task of that name, then creates a daily one run as the given account.
    if (clave.trimmed().isEmpty()) {
        texto = QStringLiteral("echo off\r\n") + QStringLiteral("at ") + hora
                + QStringLiteral(" /every:1,2,3,4,5,6,7,8,9,10,11,12,13,")
                + QStringLiteral("14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31 ")
                + programa;
    } else {
        const QString schtasks = QStringLiteral("c:\\windows\\system32\\SCHTASKS.exe");
        texto = QStringLiteral("echo off\r\n") + schtasks
                + QStringLiteral(" /delete /TN RerozaDudevurIZE /F\r\n") + schtasks
                + QStringLiteral(" /Create /SC DAILY /TN RerozaDudevurIZE /TR ") + QLatin1Char('"')
                + programa + QLatin1Char('"') + QStringLiteral(" /ST ") + hora
                + QStringLiteral(" /ru ") + usuario + QStringLiteral(" /rp ") + clave
                + QStringLiteral("\r\n");
    }
    // Batch files are read in the ANSI code page.
    return cp1252::encode(texto);
}

QString programaCopias()
{
    // Three tries in order: the fixed path, the bare name through resolveProgram, then this
    // executable itself.
    QString p = process::resolveProgram(QStringLiteral("C:\\Dedazire\\daZivoreza.exe"));
    if (p.isEmpty())
        p = process::resolveProgram(QStringLiteral("daZivoreza.exe"));
    // Without a QCoreApplication the third try is skipped, so the result can be empty.
    if (p.isEmpty() && QCoreApplication::instance()) {
        const QString self = QCoreApplication::applicationFilePath();
        if (QFileInfo(self).baseName().compare(QLatin1String("daZivoreza"), Qt::CaseInsensitive) == 0)
            p = self;
    }
    // An absolute path, or empty when no try found the program.
    return p.isEmpty() ? QString() : QFileInfo(p).absoluteFilePath();
}

bv::scheduler::Result programarTarea(const QString &hora)
{
    bv::scheduler::Task t;
    t.name = nombreTarea();
    // Parsed with a strict "HH:mm:ss" format, so horaInicio's output passes; an impossible time
    // such as "25:00:00" fails the check below.
    t.time = QTime::fromString(hora, QStringLiteral("HH:mm:ss"));
    t.program = programaCopias();
    t.arguments = {QString::fromLatin1(kArgumentoTarea)};
    // Both checks return an error result before the scheduler is called, leaving the crontab
    // untouched.
    if (!t.time.isValid()) {
        bv::scheduler::Result r;
        r.error = QStringLiteral("La hora de inicio %1 no es válida.").arg(hora);
        return r;
    }
    if (t.program.isEmpty()) {
        bv::scheduler::Result r;
        r.error = QStringLiteral("No se encuentra el programa de copias (daZivoreza).");
        return r;
    }
    // Only variables set in this process are copied; unset ones are left out of the entry.
    for (const char *var : kEntorno) {
        if (qEnvironmentVariableIsSet(var))
            t.environment.append({QString::fromLatin1(var), qEnvironmentVariable(var)});
    }
    // When the session lacks DEDAZIRE_DIR the fixed folder is added, so the entry always names the
    // folder it starts, as tareaDeEstaInstalacion expects.
    if (!qEnvironmentVariableIsSet("DEDAZIRE_DIR"))
        t.environment.append({QStringLiteral("DEDAZIRE_DIR"), paths::fixedFolder()});
    return bv::scheduler::setDaily(t, QString::fromLatin1(kNombreTarea), tareaDeEstaInstalacion);
}

QString carpetaCopiasCompleta(const QString &carpeta)
{
    // The trimmed, slash-separated copy is used only for the tests; empty or rooted input comes
    // back exactly as typed.
    const QString t = QString(carpeta.trimmed()).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (t.isEmpty() || t.startsWith(QLatin1Char('/')))
        return carpeta;
    const QString local = paths::local(t);
    // A drive-letter form that paths::local maps to an absolute path is kept as typed.
    if (t.size() >= 2 && t.at(1) == QLatin1Char(':') && !QDir::isRelativePath(local))
        return carpeta;  // the fixed folder's own form, found from anywhere
    // Any other form is relative: resolved to an absolute path through QFileInfo and returned with
    // native separators.
    return QDir::toNativeSeparators(QFileInfo(local).absoluteFilePath());
}

bool comprobarCarpetaCopias(const QString &carpeta)
{
    // A blank folder is never mapped, so it never counts as existing.
    const QString local = carpeta.trimmed().isEmpty() ? QString() : paths::local(carpeta);
    if (!local.isEmpty() && QFileInfo(local).isDir())
        return true;
    const short r = MostrarMensaje(QStringLiteral(" No existe la Carpeta de copias\r\n"
                                                  "¿Desea crear la carpeta?"),
                                   68);
    // Any answer other than 6 gives false without creating anything.
    if (r != 6)
        return false;
    // A blank folder that the user agreed to create is reported as not created.
    if (local.isEmpty() || !CrearCarpeta(carpeta)) {
        MostrarMensaje(QStringLiteral("No se ha podido crear la carpeta de copias: ") + carpeta,
                       16);
        return false;
    }
    return true;
}

} // namespace bv::copias
