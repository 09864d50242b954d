/*
 * Installs a staged copy of the manager over the installed one, then starts the manager, showing a
 * Spanish message when it cannot install. Form_Load checks twice, a second apart, whether the
 * installed manager is in use. Then, under the installation's exclusive lock, it calls
 * ReemplazarGestor, which copies the staged file beside the target and renames it over, removing
 * the staged file afterwards when that file is owner-writable. Failures with a reason are recorded
 * through bv::recordFailedUpdate, and the manager is started whatever happened before the window
 * closes.
 */
#include "form1.h"

#include "conversion.h"
#include "dialogs.h"
#include "enuso.h"
#include "paths.h"
#include "process.h"
#include "singleinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QIcon>
#include <QStyle>
#include <QThread>

#include <cerrno>
#include <unistd.h>
#include <cstdio>

namespace actubrivane {

namespace {

// Tries the name as given, then without a trailing ".exe", and returns the first that is an
// existing file. When neither exists it still returns the lookup for the full name, a path that
// may not exist; for example, "rovevuzu.exe" is tried as "rovevuzu.exe" and then "rovevuzu".
QString findExe(const QString &folder, const QString &name)
{
    QStringList candidates{name};
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        candidates << name.left(name.size() - 4);
    for (const QString &c : candidates) {
        const QString p = bv::paths::findNoCase(folder, c);
        if (QFileInfo(p).isFile())
            return p;
    }
    return bv::paths::findNoCase(folder, name);
}

void enUso()
{
    // Shown when the manager is still in use after the second check, or when the installation lock
    // cannot be taken.
    bv::StandardRequest r;
    r.text = QStringLiteral("La aplicación está en uso, compruebe que no está abierto en "
                            "ningún equipo e inténtelo de nuevo.");
    r.flags = 0;
    r.title = QStringLiteral("Actualizador");
    bv::dialogs().standardBox(r);
}

// Whether files can be made and replaced in the folder (also for root on a read-only disk).
bool carpetaEscribible(const QString &folder)
{
    // access() checks the real user's rights and the file system's read-only state; X_OK is needed
    // to create or rename entries in a directory.
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

} // namespace

QString gestorInstalado(const QString &folder)
{
    return findExe(folder, QStringLiteral("rovevuzu.exe"));
}

QString gestorPreparado(const QString &folder)
{
    return findExe(folder, QStringLiteral("dovirizovir/rovevuzu.exe"));
}

QString gestorArranque(const QString &folder)
{
    return findExe(folder, QStringLiteral("RovevuzU.exe"));
}

Form1::Form1(const QString &carpeta, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::CustomizeWindowHint | Qt::Tool)
    , m_carpeta(QDir::cleanPath(carpeta.isEmpty() ? QCoreApplication::applicationDirPath()
                                                  : carpeta))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Actualizando"));
    setFixedSize(bv::twips(6810), bv::twips(1425));

    PicDat = new QWidget(this);
    PicDat->setObjectName(QStringLiteral("PicDat"));
    PicDat->setGeometry(rect());
    PicDat->setAutoFillBackground(true);
    QPalette pal = PicDat->palette();
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, QColor(0xe8, 0xf0, 0xf4));
    pal.setBrush(QPalette::Window, g);
    PicDat->setPalette(pal);

    Image5 = new QLabel(PicDat);
    Image5->setObjectName(QStringLiteral("Image5"));
    Image5->setGeometry(bv::twips(1485), bv::twips(525), bv::twips(480), bv::twips(480));
    Image5->setPixmap(QIcon::fromTheme(QStringLiteral("system-software-update"),
                                       style()->standardIcon(QStyle::SP_BrowserReload))
                          .pixmap(Image5->size()));

    Lblruta = new QLabel(QStringLiteral("Instalando Actualización..."), PicDat);
    Lblruta->setObjectName(QStringLiteral("Lblruta"));
    QFont f(QStringLiteral("Verdana"));
    f.setPointSizeF(9.75);
    f.setBold(true);
    Lblruta->setFont(f);
    QPalette lp = Lblruta->palette();
    lp.setColor(QPalette::WindowText, bv::oleColor(0x00808000));
    Lblruta->setPalette(lp);
    Lblruta->move(bv::twips(2115), bv::twips(585));
    Lblruta->adjustSize();

    // Form_Load waits and starts the manager only through these two members.
    esperar = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    arrancar = [](const QString &path) { return bv::process::open(path, 3); };
}

void Form1::Form_Load()
{
    // Every step runs whatever the previous one did.
    try {
        // A manager found running at the first check gets one more second before it counts as in
        // use.
        esperar(100);
        bool libre = !FicheroEnUso(gestorInstalado(m_carpeta));
        if (!libre) {
            esperar(1000);
            libre = !FicheroEnUso(gestorInstalado(m_carpeta));
        }
        const QString preparado = gestorPreparado(m_carpeta);
        // Constructed before the branches but taken only in the second test. It is released when
        // the try block ends, before the manager is started below.
        bv::InstallationLock bloqueo(m_carpeta);
        const bool hayPreparado = QFileInfo(preparado).isFile();
        // The branches are tested in order. An unwritable folder is reported first and never
        // reaches the lock. With nothing staged, the third branch runs and ReemplazarGestor
        // returns false with no reason, so nothing is shown.
        if (libre && hayPreparado && !carpetaEscribible(m_carpeta)) {
            // Said, naming the folder, and not offered again until another file is staged.
            bv::recordFailedUpdate(preparado);
            bv::StandardRequest r;
            r.text = QStringLiteral("No se ha podido instalar la actualización del gestor de aplicaciones: "
                                    "no se puede escribir en la carpeta de instalación ")
                + QDir::toNativeSeparators(m_carpeta)
                + QStringLiteral(" (es de solo lectura o no hay permiso).\n\nSe iniciará la versión instalada. "
                                 "La actualización no se volverá a ofrecer hasta que se descargue de nuevo.");
            r.flags = 16;
            r.title = QStringLiteral("Actualizador");
            bv::dialogs().standardBox(r);
        } else if (libre && hayPreparado && !bloqueo.tryLockExclusive()) {
            // A manager of this installation holds it (started meanwhile, or running from a
            // file that is gone): nothing is changed.
            enUso();
        } else if (libre) {
            // Held until the end: nothing starts a manager of this installation while the
            // file is replaced.
            QString motivo;
            // Only a failure that sets a reason is reported; a missing staged file gives none.
            if (!ReemplazarGestor(m_carpeta, &motivo) && !motivo.isEmpty()) {
                // Said, and not offered again by the manager until another file is staged.
                bv::recordFailedUpdate(preparado);
                bv::StandardRequest r;
                r.text = QStringLiteral("No se ha podido instalar la actualización del gestor de aplicaciones: ")
                    + motivo + QStringLiteral("\n\nSe iniciará la versión instalada. La actualización no se "
                                              "volverá a ofrecer hasta que se descargue de nuevo.");
                r.flags = 16;
                r.title = QStringLiteral("Actualizador");
                bv::dialogs().standardBox(r);
            }
        } else {
            enUso();
        }
    } catch (...) {
    }
    // The manager is asked to start in every case; it is the installed version when nothing was
    // replaced.
    try {
        arrancar(gestorArranque(m_carpeta));
    } catch (...) {
    }
    close();
}

} // namespace actubrivane

bool ReemplazarGestor(const QString &carpeta)
{
    // The same replacement, with the reason discarded.
    return ReemplazarGestor(carpeta, nullptr);
}

namespace {

// Maps an errno value to the reason shown after "no se ha podido ..."; a value not listed shows as
// "error del sistema" followed by its number.
QString porque(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("no hay permiso de escritura");
    case EROFS:
        return QStringLiteral("el disco es de solo lectura");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("no queda espacio en el disco");
    case ETXTBSY:
    case EBUSY:
        return QStringLiteral("el fichero está en uso");
    default:
        return QStringLiteral("error del sistema ") + QString::number(error);
    }
}

} // namespace

bool ReemplazarGestor(const QString &carpeta, QString *motivo)
{
    // Stores the reason when the caller asked for one and returns false, so each check fails in
    // one statement.
    auto fallo = [motivo](const QString &texto) {
        if (motivo)
            *motivo = texto;
        return false;
    };
    const QString staged = actubrivane::gestorPreparado(carpeta);
    // Nothing staged is not an error: the result is false with no reason.
    if (!QFileInfo(staged).isFile())
        return false;
    const QString installed = actubrivane::gestorInstalado(carpeta);
    const QFileInfo target(installed);
    const QString destino = QDir::toNativeSeparators(installed);
    // A read-only installed file or folder (no owner write bit) is not replaced.
    if (target.exists() && !(target.permissions() & QFileDevice::WriteOwner))
        return fallo(QStringLiteral("el fichero ") + destino + QStringLiteral(" es de solo lectura."));
    // A missing installed file is allowed, but the folder's owner write bit is still required.
    // These tests read permission bits only; the user's actual rights are met by the copy and
    // rename.
    const QFileInfo carpetaInst(target.absolutePath());
    if (!(carpetaInst.permissions() & QFileDevice::WriteOwner))
        return fallo(QStringLiteral("la carpeta de instalación ") + QDir::toNativeSeparators(carpetaInst.absoluteFilePath())
                     + QStringLiteral(" es de solo lectura."));

    // Copy beside the target, then rename over it: the installed file is never half-written.
    const QString temp = installed + QStringLiteral(".actualizando");
    // A leftover temporary from an earlier run is removed, since QFile::copy does not overwrite an
    // existing file.
    QFile::remove(temp);
    // errno is cleared so a copy failure that sets none is reported as EACCES, "no hay permiso de
    // escritura".
    errno = 0;
    if (!QFile::copy(staged, temp)) {
        const int e = errno;
        QFile::remove(temp);
        return fallo(QStringLiteral("no se ha podido escribir en la carpeta de instalación ")
                     + QDir::toNativeSeparators(carpetaInst.absoluteFilePath()) + QStringLiteral(" (")
                     + porque(e ? e : EACCES) + QStringLiteral(")."));
    }
    // The copy keeps the staged permissions plus owner read, write and execute, so the installed
    // manager can run and be replaced next time.
    QFile::setPermissions(temp, QFile::permissions(staged) | QFileDevice::ExeOwner |
                                    QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    {
        // The staged file's date goes with it: later downloads are judged newer by date.
        QFile copia(temp);
        // Setting the time needs an open file; if opening fails, the copy keeps its own date.
        if (copia.open(QIODevice::ReadWrite))
            copia.setFileTime(QFileInfo(staged).lastModified(), QFileDevice::FileModificationTime);
    }
    // rename() replaces the target in one step within one file system, which the temporary beside
    // it ensures. On failure the temporary is removed and the installed file stays as it was.
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(installed).constData()) != 0) {
        const int e = errno;
        QFile::remove(temp);
        return fallo(QStringLiteral("no se ha podido sustituir ") + destino + QStringLiteral(" (") + porque(e)
                     + QStringLiteral(")."));
    }
    // Without a force flag a read-only staged copy stays.
    if (QFileInfo(staged).permissions() & QFileDevice::WriteOwner)
        QFile::remove(staged);
    // Reached only after the rename succeeded; the staged file may still remain if it is
    // read-only.
    return true;
}
