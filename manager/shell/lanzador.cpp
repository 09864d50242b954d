#include "lanzador.h"

#include "appstate.h"
#include "basedatos.h"
#include "clock.h"
#include "yeardigits.h"
#include "ficini.h"
#include "frmini1.h"
#include "mensajes.h"
#include "paths.h"
#include "process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

const QString kNoPrograma =
    QStringLiteral("El programa no se encuentra o la ruta especificada no es correcta.");

void aviso(const QString &texto)
{
    MostrarMensaje(texto, 64, QString(), true);
}

} // namespace

namespace bv {

QString programStem(int codigo)
{
    switch (codigo) {
    case 1: return QStringLiteral("BVosi\\Dav");
    case 2: return QStringLiteral("Bvfac\\Factur");
    case 3: return QStringLiteral("Bvnom\\NomSql");
    case 4: return QStringLiteral("Bvren\\Renta");
    case 5: return QStringLiteral("Bvcon\\Conta");
    default: return {};
    }
}

int programYear(int codigo, const QDate &today)
{
    return codigo == 4 ? today.year() - 1 : today.year();
}

QString programYearDigits(int codigo, const QDate &today)
{
    return yearDigits(programYear(codigo, today));
}

QString executableFor(const QString &installFolder, const QString &stem, int year)
{
    return installFolder + QLatin1Char('\\') + stem + yearDigits(year) + QStringLiteral(".Exe");
}

QString olderInvoicingName(int year)
{
    return QStringLiteral("FacSQL") + yearDigits(year) + QStringLiteral(".Exe");
}

QString programCommandLine(const QString &executable, const QString &empresa)
{
    const AppState &s = appState();
    return executable + QLatin1Char(' ') + s.CodUsu + QLatin1Char(';') + s.NomUsu +
           QLatin1Char(';') + empresa;
}

QString agendaCommandLine()
{
    const AppState &s = appState();
    return s.RutaInstalacion + QStringLiteral("\\vazov.exe ") + s.CodUsu + QLatin1Char('|') +
           s.AutenSql + QStringLiteral(" | ") + s.NomServidor;
}

QString docManagerCommandLine()
{
    const AppState &s = appState();
    return s.RutaInstalacion + QStringLiteral("\\vudav.exe ") + s.RutaInstalacion +
           QStringLiteral("\\DATOS;;;G;;;5;0;0;2011;S;") + s.CodUsu;
}

QString existingFile(const QString &ruta)
{
    // Programs are built here without the ".exe" ending: "x.exe" also finds "x".
    QStringList candidates{ruta};
    if (ruta.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        candidates << ruta.chopped(4);
    for (const QString &c : candidates) {
        const QFileInfo fi(paths::local(c));
        if (fi.exists() && fi.isFile() && !fi.isHidden())
            return fi.filePath();
    }
    return {};
}

bool grabarRegimen(const QString &letra)
{
    const QString fichero = QStringLiteral("c:\\dedazire\\Nomina.ini");
    QString motivo;
    try {
        if (GrabarIni(QStringLiteral("Confi"), QStringLiteral("Regimen"), letra, fichero))
            return true;
    } catch (const BvError &e) {
        motivo = e.ayuda().isEmpty() ? e.descripcion() : e.ayuda();
    }
    // Payroll reads the regime when it starts: started now it would open another regime's
    // companies as if they were the chosen ones.
    QString texto = QStringLiteral("No se ha podido guardar el régimen elegido en el fichero ")
        + QDir::toNativeSeparators(paths::local(fichero))
        + QStringLiteral(": el programa de nóminas no se abre, porque lo haría con otro régimen.");
    if (!motivo.isEmpty())
        texto += QStringLiteral(" [") + motivo + QLatin1Char(']');
    MostrarMensaje(texto, 16, QString(), true);
    return false;
}

namespace {

// The program of a command line as `buscar` finds it: the quoted program, or else the shortest
// prefix up to a blank that `buscar` answers, as Windows reads an unquoted command line
// (installation folders may hold blanks). `largo` is that prefix's length (-1 when quoted).
struct ProgramaHallado
{
    QString ruta;
    qsizetype largo = -1;
};
ProgramaHallado hallarPrograma(const QString &linea, QString (*buscar)(const QString &))
{
    if (linea.startsWith(QLatin1Char('"')))
        return {buscar(process::split(linea).program)};
    for (qsizetype fin = linea.indexOf(QLatin1Char(' '));; fin = linea.indexOf(QLatin1Char(' '), fin + 1)) {
        const QString prog = fin < 0 ? linea : linea.left(fin);
        if (QString ruta = buscar(prog); !ruta.isEmpty())
            return {ruta, prog.size()};
        if (fin < 0)
            return {};
    }
}

} // namespace

bool iniciarPrograma(const QString &linea, int modo, const std::function<void()> &alTerminar)
{
    QString error;
    const QString trimmed = linea.trimmed();
    const ProgramaHallado programa = hallarPrograma(trimmed, &process::resolveProgram);
    const QString &resolved = programa.ruta;
    if (resolved.isEmpty()) {
        // A file that is there but may not be run is not reported as missing.
        const QString fichero = hallarPrograma(trimmed, &existingFile).ruta;
        error = fichero.isEmpty()
            ? QStringLiteral("No se encuentra el fichero.")
            : QStringLiteral("El fichero ") + QDir::toNativeSeparators(fichero)
                  + QStringLiteral(" no tiene permiso de ejecución.");
    } else {
        const QStringList args = programa.largo < 0
            ? process::split(trimmed).arguments
            : process::split(QStringLiteral("x ") + trimmed.mid(programa.largo)).arguments;
        QProcess p;
        p.setProgram(resolved);
        p.setArguments(args);
        p.setWorkingDirectory(QFileInfo(resolved).absolutePath());
        // The window state asked for (3 maximised, 6 minimised without focus) goes with the
        // program's environment. Only the agenda reads it at start; other programs, of the suite
        // or not, open as the desktop decides.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BV_MODO_VENTANA"), QString::number(modo));
        p.setProcessEnvironment(env);
        qint64 pid = 0;
        if (p.startDetached(&pid)) {
            if (alTerminar)
                process::whenEnded(pid, qApp, alTerminar);
            return true;
        }
        error = QStringLiteral("El fichero ") + QDir::toNativeSeparators(resolved)
            + QStringLiteral(" no se puede ejecutar [") + p.errorString() + QStringLiteral("].");
    }
    MostrarMensaje(QStringLiteral("No se ha podido iniciar el programa ") + linea +
                       QStringLiteral("\r\n\r\n") + error,
                   16, QString(), true);
    return false;
}

void minimizarPrincipal()
{
    Frmini1 *main = Frmini1::instance(false);
    if (main && !(main->windowState() & Qt::WindowMinimized))
        main->setWindowState(main->windowState() | Qt::WindowMinimized);
}

void volverDelPrograma()
{
    Frmini1 *main = Frmini1::instance(false);
    if (main && (main->inTray() || main->isMinimized()))
        main->restaurar();
}

QString telefonoSoporte()
{
    // Its blanks do not break: a message never splits the number across two lines.
    QString tel = appState().Colaborador.tel;
    return tel.replace(QLatin1Char(' '), QChar(0x00A0));
}

} // namespace bv

using namespace bv;

bool ProgramaInstalado(quint8 codigo)
{
    static const char *const folders[] = {"BvOsi", "BvFac", "BvNom", "BvRen", "BvCon"};
    if (codigo < 1 || codigo > 5)
        return false;
    const QString p = paths::findNoCase(appState().RutaInstalacion,
                                        QString::fromLatin1(folders[codigo - 1]));
    return QFileInfo::exists(p);
}

bool FacturacionNueva()
{
    const ConnectionSet &c = appState().Conexiones;
    if (!ExisteBaseDatos(QStringLiteral("Empresas"), c.Master))
        return false;
    std::optional<BvError> error;
    if (ExisteCampo(QStringLiteral("Empresas.dbo.TraspaDir"), QStringLiteral("X"), c.EmpreConta, error))
        return true;
    // a server that could not be asked is no answer: the caller reports it
    if (error && !bv::db::isMissingObject(*error))
        throw *error;
    return false;
}

bool ExistePrograma(const QString &carpeta, const QString &nombre)
{
    const QFileInfo fi(paths::local(carpeta + QLatin1Char('\\') + nombre));
    if (fi.exists() && fi.isFile())
        return true;
    aviso(kNoPrograma);
    return false;
}

void LanzarPrograma(quint8 codigo)
{
    if (codigo < 1 || codigo > 5)
        return;
    const AppState &s = appState();
    const QDate today = Clock::today();
    if (codigo == 2) {
        bool nueva = false;
        try {
            nueva = FacturacionNueva();
        } catch (const BvError &e) {
            // The server could not be asked: say so, the manager goes on.
            MostrarMensaje(e.descripcion(), 16, QString(), true);
            return;
        }
        if (!nueva) {
            const QString name = olderInvoicingName(today.year());
            const QString folder = s.RutaInstalacion + QStringLiteral("\\BvFac");
            if (ExistePrograma(folder, name) &&
                iniciarPrograma(QStringLiteral("\"") + folder + QLatin1Char('\\') + name +
                                QLatin1Char('"')))
                minimizarPrincipal();
            return;
        }
    }
    const QString exe = executableFor(s.RutaInstalacion, programStem(codigo),
                                      programYear(codigo, today));
    if (existingFile(exe).isEmpty()) {
        aviso(kNoPrograma);
        return;
    }
    if (codigo == 3 && !grabarRegimen(QStringLiteral("G")))
        return;
    if (iniciarPrograma(programCommandLine(exe)))
        minimizarPrincipal();
}
