// Users window, logs page: viewing the access, entries and copy logs of a program and
// rotating the access and copy logs.

#include "frmusuarios.h"

#include "appstate.h"
#include "balloontip.h"
#include "bvlabel7.h"
#include "clock.h"
#include "controles.h"
#include "cp1252.h"
#include "dialogs.h"
#include "lanzador.h"
#include "mensajes.h"
#include "nombres.h"
#include "paths.h"
#include "process.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QSaveFile>

namespace {

// Gives, for one program letter, the name pieces of its three logs; the paths are built from these
// pieces by rutaLogAccesos, rutaLogEntradas and rutaLogCopias.
struct LogsPrograma
{
    // Compared with the first character of the program box's text, such as the F of "F -
    // Facturación".
    QChar letra;
    const char *acceso;   // prefix of the access and entries logs in datos
    const char *carpeta;  // the program's folder
    const char *copias;   // base of the copy log
};

// One entry for each of the five letters O, F, N, R and C, in the same order as the program list
// of the users window.
const LogsPrograma kLogs[] = {
    {QLatin1Char('O'), "Osi", "BvOsi", "CopOsi"},
    {QLatin1Char('F'), "Fac", "BvFac", "CopFactur"},
    {QLatin1Char('N'), "Nom", "BvNom", "CopNom"},
    {QLatin1Char('R'), "Ren", "BvRen", "CopRen"},
    {QLatin1Char('C'), "Con", "BvCon", "CopConta"},
};

// Returns null for an empty letter or one not in the table; the path builders then give an empty
// path.
const LogsPrograma *logsDe(const QString &letra)
{
    for (const LogsPrograma &l : kLogs)
        if (!letra.isEmpty() && l.letra == letra.at(0))
            return &l;
    return nullptr;
}

// The current year's last two digits, zero padded: a year ending in 7 gives "07", so a new access
// log is looked for each year.
QString yy()
{
    return QStringLiteral("%1").arg(bv::Clock::today().year() % 100, 2, 10, QLatin1Char('0'));
}

QString instalacion()
{
    return bv::paths::local(appState().RutaInstalacion);
}

// Copies a file over another; the target is replaced whole or not at all.
void copiar(const QString &origen, const QString &destino)
{
    // The whole source is read into memory before the destination is touched.
    QFile in(origen);
    if (!in.exists())
        throw BvError(53, QStringLiteral("FrmUsuarios"), QStringLiteral("No se ha encontrado el archivo"));
    if (!in.open(QIODevice::ReadOnly))
        throw BvError(70, QStringLiteral("FrmUsuarios"), QStringLiteral("Permiso denegado"));
    const QByteArray datos = in.readAll();
    // A missing destination folder gets its own error number, 76, rather than the 70 of a failed
    // write.
    if (!QFileInfo(destino).absoluteDir().exists())
        throw BvError(76, QStringLiteral("FrmUsuarios"),
                      QStringLiteral("No se ha encontrado la ruta de acceso"));
    // QSaveFile writes to a temporary file and only replaces the destination on commit, so a
    // failed or short write leaves the old file as it was.
    QSaveFile out(destino);
    if (!out.open(QIODevice::WriteOnly) || out.write(datos) != datos.size() || !out.commit())
        throw BvError(70, QStringLiteral("FrmUsuarios"), QStringLiteral("Permiso denegado"));
}

} // namespace

// Builds the logs page once; the access combo is filled later by AbrirAccesos.
void FrmUsuarios::buildLogsPage()
{
    FraLopd = new QWidget(this);
    FraLopd->setObjectName(QStringLiteral("FraLopd"));
    FraLopd->setGeometry(212, 8, 580, 520);

    auto *titulo = new QLabel(QStringLiteral("Opciones para el registro de accesos "), FraLopd);
    titulo->setGeometry(0, 0, 580, 26);
    QFont fb = titulo->font();
    fb.setBold(true);
    fb.setPointSizeF(fb.pointSizeF() * 1.2);
    titulo->setFont(fb);

    auto *bandaL = new QLabel(QStringLiteral(" Registros de Accesos"), FraLopd);
    bandaL->setGeometry(0, 32, 580, 24);
    QFont fb2 = bandaL->font();
    fb2.setBold(true);
    bandaL->setFont(fb2);
    bandaL->setAutoFillBackground(true);
    QPalette p = bandaL->palette();
    p.setColor(QPalette::Window, QColor(0x00, 0x40, 0x80));
    p.setColor(QPalette::WindowText, Qt::white);
    bandaL->setPalette(p);

    CmbApliA = new QComboBox(FraLopd);
    CmbApliA->setObjectName(QStringLiteral("CmbApliA"));
    CmbApliA->setToolTip(QStringLiteral("Seleccione la aplicación"));
    CmbApliA->setGeometry(0, 66, 300, 26);

    auto *t1 = new QLabel(QStringLiteral("Desde esta opción podrá visualizar los accesos a los ficheros "
                                         "de todos los usuarios, así como los accesos de copias de "
                                         "seguridad y entradas a la aplicación"),
                          FraLopd);
    t1->setWordWrap(true);
    t1->setGeometry(0, 104, 580, 40);

    // Makes a clickable label at x 20; the links sit 28 pixels apart.
    auto link = [this](const char *name, const QString &text, int y) {
        auto *l = new BvLabel7(FraLopd);
        l->setObjectName(QLatin1String(name));
        l->SetTexto(text);
        l->setGeometry(20, y, 400, 24);
        l->SetForeColor(10642243);
        return l;
    };
    Lblhist = link("Lblhist", QStringLiteral("Ver Histórico de Accesos"), 150);
    Lblhist1 = link("Lblhist1", QStringLiteral("Ver Histórico de Copias Seg"), 178);
    LblHist2 = link("LblHist2", QStringLiteral("Ver Histórico Entradas"), 206);

    auto *t2 = new QLabel(QStringLiteral("Desde esta opción podrá hacer una copia de seguridad del "
                                         "fichero de accesos."),
                          FraLopd);
    t2->setWordWrap(true);
    t2->setGeometry(0, 250, 580, 24);
    Lblcop = link("Lblcop", QStringLiteral("Copia de Seguridad fichero acceso"), 280);
    Lblcop1 = link("Lblcop1", QStringLiteral("Copia de Seguridad histórico Cop. Seg."), 308);

    auto *nota = new QLabel(QStringLiteral("Nota:"), FraLopd);
    nota->setGeometry(0, 360, 50, 22);
    nota->setFont(fb2);
    auto *t3 = new QLabel(QStringLiteral("Una vez realizada la copia de seguridad se borrará el fichero "
                                         "de accesos, con lo que deberá guardar la copia en un lugar "
                                         "seguro"),
                          FraLopd);
    t3->setWordWrap(true);
    t3->setGeometry(50, 360, 530, 40);

    CmdSal1 = new RiZodoz(QStringLiteral("Volver"), FraLopd);
    CmdSal1->setObjectName(QStringLiteral("CmdSal1"));
    CmdSal1->setIdImg(9);
    CmdSal1->setGeometry(470, 484, 110, 30);

    // Each handler reads the program box at click time, so the file shown follows the program
    // chosen then.
    connect(Lblhist, &BvLabel7::clicked, this, [this] { VerFichero(rutaLogAccesos()); });
    connect(LblHist2, &BvLabel7::clicked, this, [this] { VerFichero(rutaLogEntradas()); });
    connect(Lblhist1, &BvLabel7::clicked, this, [this] { VerFichero(rutaLogCopias()); });
    connect(Lblcop, &BvLabel7::clicked, this, [this] { RotarLog(false); });
    connect(Lblcop1, &BvLabel7::clicked, this, [this] { RotarLog(true); });
    connect(CmdSal1, &QAbstractButton::clicked, this, &FrmUsuarios::CargarUsuarios);
}

// Lists only installed programs, taking entry p - 1 of the program list for p from 1 to 5; with
// none installed the box stays empty and every log path is empty.
void FrmUsuarios::AbrirAccesos()
{
    CmbApliA->clear();
    for (quint8 p = 1; p <= 5; ++p)
        if (ProgramaInstalado(p))
            CmbApliA->addItem(bv::programasUsuarios().at(p - 1));
    if (CmbApliA->count() > 0)
        CmbApliA->setCurrentIndex(0);
    VerPagina(2);
}

// Empty when the box is empty, which makes every log path empty.
QString FrmUsuarios::letraApliA() const
{
    return CmbApliA->currentText().left(1);
}

// For F the name is datos/FacAcc, the two-digit year, then .acc, looked up with findNoCase under
// the installation folder.
QString FrmUsuarios::rutaLogAccesos() const
{
    const LogsPrograma *l = logsDe(letraApliA());
    if (!l)
        return {};
    return bv::paths::findNoCase(instalacion(), QStringLiteral("datos/") + QLatin1String(l->acceso)
                                                    + QStringLiteral("Acc") + yy()
                                                    + QStringLiteral(".acc"));
}

// Same pieces as the access log, with Ent in place of Acc.
QString FrmUsuarios::rutaLogEntradas() const
{
    const LogsPrograma *l = logsDe(letraApliA());
    if (!l)
        return {};
    return bv::paths::findNoCase(instalacion(), QStringLiteral("datos/") + QLatin1String(l->acceso)
                                                    + QStringLiteral("Ent") + yy()
                                                    + QStringLiteral(".acc"));
}

// The copy log lives in the program's own folder, not in datos, and carries no year: for C it is
// BvCon/CopConta.acc.
QString FrmUsuarios::rutaLogCopias() const
{
    const LogsPrograma *l = logsDe(letraApliA());
    if (!l)
        return {};
    return bv::paths::findNoCase(instalacion(), QLatin1String(l->carpeta) + QLatin1Char('/')
                                                    + QLatin1String(l->copias)
                                                    + QStringLiteral(".acc"));
}

// With an empty path Notepad is started with no file; the desktop fallback is tried only for a
// real path, and if both fail an error message (style 16) names the path.
void FrmUsuarios::VerFichero(const QString &path)
{
    // The file is one argument, blanks and all; nothing waits for the viewer.
    const QStringList args = path.isEmpty() ? QStringList() : QStringList{path};
    const QString notepad = bv::process::resolveProgram(QStringLiteral("notepad.exe"));
    if (!notepad.isEmpty() && QProcess::startDetached(notepad, args))
        return;
    // No Notepad here: the desktop's viewer for text files.
    if (!path.isEmpty() && bv::process::open(path, 3))
        return;
    MostrarMensaje(QStringLiteral("No se puede abrir el fichero ") + path, 16);
}

// Opened for append, which creates the file when RotarLog has just removed it; the header is
// encoded in cp1252 with CRLF line ends.
void FrmUsuarios::CabeceraLogAccesos(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        throw BvError(75, QStringLiteral("FrmUsuarios"),
                      QStringLiteral("Error de acceso a la ruta o el archivo"));
    // The program name drops the first two characters of the box text; the rule is one space and
    // 79 dashes.
    const QString texto =
        QStringLiteral(" Listado Acceso a ficheros de ") + CmbApliA->currentText().mid(2)
        + QStringLiteral("\r\n\r\n")
        + QStringLiteral(" Fecha y Hora       Usuario       Emp  Fichero    Registro              Acc Ejer\r\n")
        + QLatin1Char(' ') + QString(79, QLatin1Char('-')) + QStringLiteral("\r\n");
    const QByteArray bytes = bv::cp1252::encode(texto);
    // A short write or failed flush raises error 75 like a failed open.
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw BvError(75, QStringLiteral("FrmUsuarios"),
                      QStringLiteral("Error de acceso a la ruta o el archivo"));
}

// Order: confirm, choose a destination, copy the log beside itself and to the destination, remove
// it, then start it again with a header. Both copies come before the removal, so the log is never
// removed without them.
void FrmUsuarios::RotarLog(bool copias)
{
    const QString letra = letraApliA();
    // Taken before the question, from the program chosen at that moment.
    const QString log = copias ? rutaLogCopias() : rutaLogAccesos();
    const QString pregunta = copias ? QStringLiteral("Se Copiará el fichero de copias")
                                    : QStringLiteral("Se Copiará el fichero de Accesos");
    // 36 asks a yes/no question; only 6, the yes answer, goes on.
    if (MostrarMensaje(pregunta + QStringLiteral("\r\n\r\n¿ Desea Continuar ?"), 36) != 6)
        return;
    try {
        const QDate hoy = bv::Clock::today();
        // Day and month are not padded: day 5 and month 6 give 56 before the year.
        const QString propuesto = (copias ? QStringLiteral("Copias_") : QStringLiteral("Accesos_"))
            + letra + QLatin1Char('_') + QString::number(hoy.day()) + QString::number(hoy.month())
            + QString::number(hoy.year()) + QStringLiteral(".acc");
        bv::FileRequest r;
        r.save = true;
        r.filter = QStringLiteral("Texto (*.txt)");
        // The start folder carries the proposed name too, so the dialog opens on the home folder
        // with that name filled in.
        r.startFolder = QDir::homePath() + QLatin1Char('/') + propuesto;
        const QString elegido = bv::dialogs().chooseFile(r);
        if (elegido.isEmpty())
            return;  // cancelled
        // An empty path only fails after the dialog, before any file is touched.
        if (log.isEmpty())
            throw BvError(53, QStringLiteral("FrmUsuarios"), QStringLiteral("No se ha encontrado el archivo"));
        const QFileInfo fi(log);
        // The local backup is the log's base name plus "seg" in the same folder: FacAcc25.acc
        // gives FacAcc25seg.acc, replacing any earlier backup.
        const QString seg = fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName()
            + QStringLiteral("seg.") + fi.suffix();
        copiar(log, seg);
        copiar(log, elegido);
        // If removal fails the log stays whole and both copies are already made.
        if (!QFile::remove(log))
            throw BvError(70, QStringLiteral("FrmUsuarios"), QStringLiteral("Permiso denegado"));
        // The copy log's header takes the program name; the access log's header reads it from the
        // box itself.
        if (copias)
            CabeceraLogCopias(log, CmbApliA->currentText().mid(2));
        else
            CabeceraLogAccesos(log);
        MostrarMensaje(QStringLiteral("Fichero: ") + elegido
                       + QStringLiteral(" Creado. Guarde la copia en un lugar seguro"));
    } catch (const BvError &e) {
        // Shows the number and text of the first error; steps already done are not undone.
        MostrarMensaje(QString::number(e.numero()) + QLatin1Char(' ') + e.descripcion());
    }
}
