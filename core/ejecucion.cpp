/*
 * Runs command lines through bv::process, opens documents, sends the folder question through the
 * dialog seam, and rewrites a format file's first line. The two run calls report a start failure
 * differently: Ejecutar uses the standard box and EjecutarYEsperar uses the system message box.
 * Both pass exit codes through codigo(), so a run that did not start or that crashed reads as -1.
 */
#include "ejecucion.h"

#include "bverror.h"
#include "cp1252.h"
#include "dialogs.h"
#include "mensajes.h"
#include "paths.h"
#include "process.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

namespace {

// Nothing numbers the started processes: the failure message shows 0.
constexpr int kNumeroProceso = 0;

// The title is given, so the message box does not fall back to the default program title.
void avisoFalloBatch()
{
    MostrarMensaje(QStringLiteral("El proceso ") + QString::number(kNumeroProceso) +
                       QStringLiteral(" no ha podido ser lanzado con éxito.") +
                       QLatin1Char('\n') +
                       QStringLiteral("Asegúrese que el programa existe o el path es correcto."),
                   16, QStringLiteral("Ejecución Batch"), true);
}

// Any exit code of a run that started and did not crash is passed on unchanged, nonzero ones
// included.
int codigo(const bv::process::Result &r)
{
    return r.started && !r.crashed ? r.exitCode : -1;
}

} // namespace

bool Ejecutar(const QString &linea, quint8 modo, int *codigoSalida)
{
    const bv::process::Result r = bv::process::run(linea, true, modo);
    // The code is written before the start check, so a caller gets -1 even when false is returned.
    if (codigoSalida)
        *codigoSalida = codigo(r);
    if (!r.started) {
        bv::StandardRequest req;
        req.text = QStringLiteral("El programa: ") + linea +
                   QStringLiteral(" NO puede ser Ejecutado NO EXISTE.");
        req.flags = 64;
        req.title = QCoreApplication::applicationName();
        bv::dialogs().standardBox(req);
        return false;
    }
    return true;
}

void EsperarProceso(QProcess &proceso)
{
    bv::process::waitKeepingEvents(proceso);
}

bool EjecutarYEsperar(const QString &linea, int *codigoSalida)
{
    const bv::process::Result r = bv::process::run(linea, false);
    if (codigoSalida)
        *codigoSalida = codigo(r);
    if (!r.started) {
        avisoFalloBatch();
        return false;
    }
    return true;
}

int EjecutarYEsperarCodigo(const QString &linea)
{
    int code = -1;
    // The boolean result is not needed: code already holds -1 when the start failed.
    EjecutarYEsperar(linea, &code);
    return code;
}

bool AbrirDocumento(const QString &ruta, int modo)
{
    return bv::process::open(ruta, modo);
}

QString ElegirCarpeta(QObject *propietario, const QString &titulo, long flags, bool red)
{
    Q_UNUSED(propietario);
    Q_UNUSED(flags);  // only file-system folders can be chosen here
    return bv::dialogs().chooseFolder(titulo, red ? CarpetaDeRed() : QString());
}

// Candidates are tried in order, $XDG_RUNTIME_DIR/gvfs first, then /mnt, and the first existing
// directory wins. An unset variable gives an empty candidate, which is skipped.
QString CarpetaDeRed()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    for (const QString &c : {runtime.isEmpty() ? QString() : runtime + QStringLiteral("/gvfs"),
                             QStringLiteral("/mnt")}) {
        if (!c.isEmpty() && QFileInfo(c).isDir())
            return c;
    }
    return {};
}

bool EnEntornoDesarrollo()
{
    return false;
}

void AjustarFicheroFmt(const QString &carpeta, const QString &fichero, const QString &esperada)
{
    static const QString origen = QStringLiteral("AjustarFicheroFmt");
    // The folder and file are joined with a backslash, the way the system writes paths;
    // paths::local() turns the result into a real path.
    const QString path = bv::paths::local(carpeta + QLatin1Char('\\') + fichero);
    QFile in(path);
    // A missing file raises error 53; a file that exists but cannot be opened raises error 75.
    if (!in.exists())
        throw BvError(53, origen, QStringLiteral("No se ha encontrado el archivo"), path);
    if (!in.open(QIODevice::ReadOnly))
        throw BvError(75, origen, QStringLiteral("Error de acceso a la ruta o el archivo"),
                      in.errorString());
    const QByteArray bytes = in.readAll();
    in.close();
    // An empty file is left exactly as it is.
    if (bytes.isEmpty())
        return;

    // Lines as a line-by-line reader gives them (CRLF, LF or CR end a line).
    const QString text = bv::cp1252::decode(bytes);
    QStringList lines;
    QString eol = QStringLiteral("\r\n");
    bool eolSeen = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        QString thisEol(c);
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            thisEol = QStringLiteral("\r\n");
            ++i;
        }
        // The first line ending seen is used for every line written back. For example, "A\r\nB\nC"
        // comes back with CRLF after all three lines, the last one included. A trailing ending
        // adds no empty last line, because start then equals the text size.
        if (!eolSeen) {
            eol = thisEol;
            eolSeen = true;
        }
        start = i + 1;
    }
    if (start < text.size())
        lines << text.mid(start);

    // Only the existing line is trimmed before the comparison; esperada is written back exactly as
    // given.
    if (lines.isEmpty() || lines.first().trimmed() == esperada)
        return;
    lines[0] = esperada;
    QString out;
    for (const QString &l : lines)
        out += l + eol;
    const QByteArray outBytes = bv::cp1252::encode(out);

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the target as it was.
    auto write = [&](const QString &target) {
        QSaveFile f(target);
        if (!f.open(QIODevice::WriteOnly) || f.write(outBytes) != outBytes.size() || !f.commit())
            throw BvError(75, origen, QStringLiteral("Error de acceso a la ruta o el archivo"),
                          f.errorString());
    };
    const QFileInfo fi(path);
    // The copy's name drops the last four characters: "datos.fmt" becomes "datosTmp.fmt". The copy
    // is written first, so if it fails the format file is never touched.
    write(fi.absolutePath() + QLatin1Char('/') + fi.fileName().chopped(qMin<qsizetype>(4, fi.fileName().size())) +
          QStringLiteral("Tmp.fmt"));
    write(path);
}
