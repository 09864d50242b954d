// The installer's wizard: steps, validation of the server folder, server and workstation
// installs on real folders.
#include "controles.h"
#include "dialogs.h"
#include "form1.h"
#include "frmmensa.h"
#include "process.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <archive.h>
#include <archive_entry.h>

using bvsetup::Form1;

namespace {

// Creates the parent folders and writes data; QVERIFY inside this void helper returns from the
// helper only, so a failed open does not stop the calling test.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Gives an empty string when the file cannot be opened, so a shortcut that was never written reads
// as empty text.
QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Writes a zip holding the manager rovevuzu.exe and datos/colabora.ini, both mode 0755; callers
// name it portal.rar whatever its format, and the libarchive return values are not looked at.
void writePackage(const QString &file)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    archive *a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open_filename(a, QFile::encodeName(file).constData());
    const QList<QPair<QByteArray, QByteArray>> files{{"rovevuzu.exe", "manager"},
                                                      {"datos/colabora.ini", "[Confi]"}};
    for (const auto &f : files) {
        archive_entry *e = archive_entry_new();
        archive_entry_set_pathname(e, f.first.constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0755);
        archive_entry_set_size(e, f.second.size());
        archive_write_header(a, e);
        archive_write_data(a, f.second.constData(), f.second.size());
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}

} // namespace

// The form tests drive Form1 through its own step methods (siguiente, anterior, salir) with
// dialogs scripted by bv::ScriptedDialogs, so no modal box waits for input.
class TstSetupForm1 : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test: a fresh temporary root holding the installer folder "setup", a
    // desktop folder exported through BV_DESKTOP_DIR, and DEDAZIRE_DIR pointing at an existing
    // "fixed" folder, the folder the install shortcuts later carry.
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        m_inst = m_dir->filePath(QStringLiteral("setup"));
        QDir().mkpath(m_inst);
        m_desktop = m_dir->filePath(QStringLiteral("Escritorio"));
        qputenv("BV_DESKTOP_DIR", m_desktop.toUtf8());
        qputenv("DEDAZIRE_DIR", m_dir->filePath(QStringLiteral("fixed")).toUtf8());
        QDir().mkpath(m_dir->filePath(QStringLiteral("fixed")));
    }

    // rutaDesde drops the trailing separator: "E:/" gives "E:", "/media/cd/setup/" gives
    // "/media/cd/setup" and the root "/" gives an empty string.
    void rutaInstalador_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("ruta");
        QTest::newRow("drive root") << "E:/" << "E:";
        QTest::newRow("folder") << "/media/cd/setup/" << "/media/cd/setup";
        QTest::newRow("root") << "/" << "";
    }
    void rutaInstalador()
    {
        QFETCH(QString, folder);
        QFETCH(QString, ruta);
        QCOMPARE(Form1::rutaDesde(folder), ruta);
    }

    // Without cola.ini the form opens on step 0 with the first option ticked, only the first page
    // shown, Back disabled and the standard branding.
    void startUp()
    {
        Form1 f(m_inst);
        QCOMPARE(f.windowTitle(), QStringLiteral("Instalador"));
        QCOMPARE(f.Paso, qint16(0));
        QCOMPARE(f.ChkOpc[0]->Value(), 1);
        QVERIFY(!f.PicDat[0]->isHidden());
        for (int i = 1; i < 5; ++i)
            QVERIFY(f.PicDat[i]->isHidden());
        QVERIFY(!f.CmdAnt->isEnabled());
        QVERIFY(!f.EsDistribuidor);
        QVERIFY(!f.Image1->isHidden());
        QVERIFY(f.Imgcola->isHidden());
        QVERIFY(f.Label4->text().startsWith(QStringLiteral("Bienvenido al programa de instalación de ")));
        QCOMPARE(f.Cmdsig->Caption(), QStringLiteral("&Siguiente >"));
        QCOMPARE(f.CmdAnt->Caption(), QStringLiteral("< &Anterior"));
        QCOMPARE(f.Cmdsalir->Caption(), QStringLiteral("Salir"));
    }

    // A cola.ini with an empresa key switches to the partner edition: contact labels are emptied,
    // the welcome names that company, and Imgcola takes the place of Image1 at the same x.
    void partnerBranding()
    {
        writeFile(m_inst + QStringLiteral("/cola.ini"), "[Confi]\r\nempresa=Asesores Kv\r\n");
        Form1 f(m_inst);
        QVERIFY(f.EsDistribuidor);
        QCOMPARE(f.Label1->text(), QString());
        QCOMPARE(f.lblweb->text(), QString());
        QCOMPARE(f.Lblmail->text(), QString());
        QCOMPARE(f.Label4->text(), QStringLiteral("Bienvenido al programa de instalación de Asesores Kv"));
        QVERIFY(f.Image1->isHidden());
        QVERIFY(!f.Imgcola->isHidden());
        QCOMPARE(f.Imgcola->x(), f.Image1->x());
    }

    void stepsAndTypeChoice()
    {
        bv::ScriptedDialogs d;
        Form1 f(m_inst);
        // With the only option unticked, Next shows a message and the step stays at 0.
        f.ChkOpc[0]->setValue(0);
        f.siguiente();
        QCOMPARE(d.texts(), QStringList{QStringLiteral("Tiene que elegir una Opción.")});
        QCOMPARE(d.standards[0].flags, 64);
        QCOMPARE(d.standards[0].title, QStringLiteral("Mensaje"));
        QCOMPARE(f.Paso, qint16(0));
        f.ChkOpc[0]->setValue(1);
        f.siguiente();
        QCOMPARE(f.Paso, qint16(1));
        QVERIFY(f.CmdAnt->isEnabled());

        // Type boxes: at most one ticked; clicking the ticked one leaves none.
        f.ChkTip[0]->toggle();
        // Ticking box 1 after box 0 clears box 0, so the two never stay ticked together.
        f.ChkTip[1]->toggle();
        QCOMPARE(f.ChkTip[0]->Value(), 0);
        QCOMPARE(f.ChkTip[1]->Value(), 1);
        f.ChkTip[1]->toggle();
        QCOMPARE(f.ChkTip[1]->Value(), 0);
        d.clear();
        f.siguiente();
        QCOMPARE(d.texts(), QStringList{QStringLiteral("Tiene que elegir el tipo de instalación a realizar.")});
        QCOMPARE(f.Paso, qint16(1));

        // Server page.
        f.ChkTip[0]->toggle();
        f.siguiente();
        QCOMPARE(f.Paso, qint16(2));
        QVERIFY(f.EsServidor);
        QCOMPARE(f.Lbltip->text(), QStringLiteral("Tipo de instalación SERVIDOR"));
        QVERIFY(!f.Drive->isHidden() && !f.Lbluni->isHidden());
        QVERIFY(f.Txtruta->isHidden() && f.Lblruta->isHidden() && f.Imgruta->isHidden());
        QCOMPARE(f.Drive->currentText(), QStringLiteral("c:"));
        // A second drive is added and chosen so the later return to the page can show the list
        // reset to its first item.
        f.Drive->addItem(QStringLiteral("/otra"));
        f.Drive->setCurrentIndex(f.Drive->count() - 1);
        // Back and forward: the drive list is at c: again.
        f.anterior();
        QCOMPARE(f.Paso, qint16(1));
        f.siguiente();
        QCOMPARE(f.Drive->currentText(), QStringLiteral("c:"));

        // No drive chosen.
        d.clear();
        // Index -1 leaves no item chosen, so currentText is empty and Next must refuse.
        f.Drive->setCurrentIndex(-1);
        f.siguiente();
        QCOMPARE(d.texts(), QStringList{QStringLiteral("Debe Elegir la Unidad de instalación")});
        QCOMPARE(d.standards[0].flags, 16);
        // The form was never shown here, so the check in effect requires its result to still be 0
        // after the refusal.
        QVERIFY(f.isVisible() || f.result() == 0);

        // Workstation page.
        f.anterior();
        // Back to step 1; toggling box 1 unticks box 0, giving the workstation page with the path
        // field instead of the drive list.
        f.ChkTip[1]->toggle();
        f.siguiente();
        QVERIFY(!f.EsServidor);
        QCOMPARE(f.Lbltip->text(), QStringLiteral("Tipo de instalación PUESTO"));
        QVERIFY(f.Drive->isHidden() && !f.Txtruta->isHidden());
    }

    // Placeholders in the text: %1 is the srv folder standing for a share, %2 a local folder, %3
    // the fixed folder. The text must name a dedazire folder in any case, so "\\server\datos" gets
    // the first message; "c:\otra\DEDAZIRE" is refused as local although it does not exist, while
    // "\\server\Dedazire" gets the not-found message.
    void validarCarpeta_data()
    {
        QTest::addColumn<QString>("text");   // %1: an existing folder
        QTest::addColumn<QString>("message");
        const QString noWord = QStringLiteral("Debe especificar la Carpeta DEDAZIRE del Servidor.");
        const QString missing = QStringLiteral("La carpeta del servidor especificada no existe");
        const QString local = QStringLiteral("La carpeta del servidor no puede ser de este equipo.");
        QTest::newRow("empty") << "" << noWord;
        QTest::newRow("no word") << "\\\\server\\datos" << noWord;
        QTest::newRow("missing") << "\\\\server\\Dedazire" << missing;
        QTest::newRow("this computer, existing") << "c:\\dedazire" << local;
        QTest::newRow("this computer, missing") << "c:\\otra\\DEDAZIRE" << local;
        QTest::newRow("existing") << "%1/DEDAZIRE" << "";
        QTest::newRow("existing, any case") << "%1/dedaZire" << "";
        // Folders of this computer that do not start with C.
        QTest::newRow("local folder") << "%2/DEDAZIRE" << local;
        QTest::newRow("this workstation's fixed folder") << "%3" << local;
    }
    // The network check is replaced by a prefix test on srv; it is a static setting, so it is
    // reset right after the call and before any QCOMPARE, since a failed compare returns early and
    // would leave the override for later tests.
    void validarCarpeta()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QDir().mkpath(m_dir->filePath(QStringLiteral("srv/DEDAZIRE")));
        QDir().mkpath(m_dir->filePath(QStringLiteral("srv/dedaZire")));
        QDir().mkpath(m_dir->filePath(QStringLiteral("local/DEDAZIRE")));
        // The folders below srv stand for a server's share; the fixed folder is named as one.
        const QString fija = m_dir->filePath(QStringLiteral("srv/fija/DEDAZIRE"));
        QDir().mkpath(fija);
        // The fixed folder lies under srv, so the network test accepts it and only the rule
        // against this workstation's own fixed folder can reject row %3.
        qputenv("DEDAZIRE_DIR", fija.toUtf8());
        const QString srv = m_dir->filePath(QStringLiteral("srv"));
        Form1::setEsCarpetaDeRed([srv](const QString &c) { return c.startsWith(srv); });
        bv::ScriptedDialogs d;
        Form1 f(m_inst);
        // The three placeholders are replaced one after another on a copy of the row text.
        f.Txtruta->setText(QString(text).replace(QLatin1String("%1"), srv)
                               .replace(QLatin1String("%2"), m_dir->filePath(QStringLiteral("local")))
                               .replace(QLatin1String("%3"), fija));
        const bool valida = f.ValidarCarpetaServidor();
        Form1::setEsCarpetaDeRed({});
        QCOMPARE(valida, message.isEmpty());
        QCOMPARE(d.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty()) {
            QCOMPARE(d.standards[0].flags, 16);
            QCOMPARE(d.standards[0].title, QStringLiteral("Mensaje"));
        }
    }

    void workstationInstall_data()
    {
        QTest::addColumn<bool>("manager");
        QTest::newRow("manager in the server folder") << true;
        QTest::newRow("no manager in the server folder") << false;
    }
    // Goes from step 0 to the workstation page and installs from a temporary "server" folder, with
    // or without a manager named rovevuzu in it.
    void workstationInstall()
    {
        QFETCH(bool, manager);
        const QString server = m_dir->filePath(QStringLiteral("srv/dedazire"));
        // Every path counts as a network folder here, so the temporary folder passes as a server
        // share.
        Form1::setEsCarpetaDeRed([](const QString &) { return true; });
        QDir().mkpath(server);
        if (manager)
            writeFile(server + QStringLiteral("/rovevuzu"), "manager");
        bv::ScriptedDialogs d;
        Form1 f(m_inst);
        f.show();
        f.siguiente();
        f.ChkTip[1]->toggle();
        f.siguiente();
        f.Txtruta->setText(server);
        f.siguiente();
        // The form hides itself when the install ends, whether it succeeded or not.
        QVERIFY(!f.isVisible());
        Form1::setEsCarpetaDeRed({});
        if (!manager) {
            QCOMPARE(d.texts(), QStringList{QStringLiteral("La instalación no se ha completado. Ha fallado: no se ha "
                                                           "creado el acceso directo del escritorio porque el gestor "
                                                           "de aplicaciones no está en ")
                                            + QDir::toNativeSeparators(server) + QLatin1Char('.')});
            // A missing manager ends with exit code 1 and no file on the desktop.
            QCOMPARE(f.codigoSalida(), 1);
            QCOMPARE(QDir(m_desktop).entryList(QDir::Files), QStringList());
            return;
        }
        QCOMPARE(d.texts(), QStringList{QStringLiteral("Proceso de instalción terminado")});
        QCOMPARE(d.standards[0].title, QStringLiteral("Bvsetup"));
        QCOMPARE(d.standards[0].flags, 64);
        const QString text = readAll(m_desktop + QStringLiteral("/Brivane.desktop"));
        // The install ran on its own fixed folder: the shortcut starts the manager on it.
        QVERIFY2(text.contains(QStringLiteral("\nExec=env \"DEDAZIRE_DIR=") + m_dir->filePath(QStringLiteral("fixed"))
                               + QStringLiteral("\" \"") + server + QStringLiteral("/rovevuzu\"\n")),
                 qPrintable(text));
        // Nothing else is written to the workstation or the server.
        QCOMPARE(QDir(server).entryList(QDir::Files), QStringList{QStringLiteral("rovevuzu")});
        // Success leaves exit code 0; the manager here is the name without ".exe", so the shortcut
        // points at that file.
        QCOMPARE(f.codigoSalida(), 0);
    }

    // The drive list offers the file systems a user installs to, as the mount table gives them.
    void unidades_data()
    {
        QTest::addColumn<QString>("raiz");
        QTest::addColumn<QByteArray>("tipo");
        QTest::addColumn<bool>("soloLectura");
        QTest::addColumn<bool>("escribible");
        QTest::addColumn<bool>("ofrecida");
        // Rows offered: ordinary writable mounts, including a home, a network share and a USB
        // stick. Rows not offered: the root, a read-only or unwritable mount, kernel and memory
        // filesystems under /dev, /run, /proc and /sys, a tmpfs /tmp, /boot and a squashfs package
        // image.
        QTest::newRow("segundo disco") << "/media/datos" << QByteArray("ext4") << false << true << true;
        QTest::newRow("la carpeta personal") << "/home" << QByteArray("ext4") << false << true << true;
        QTest::newRow("unidad de red") << "/mnt/servidor" << QByteArray("cifs") << false << true << true;
        QTest::newRow("memoria usb") << "/media/ana/USB" << QByteArray("vfat") << false << true << true;
        QTest::newRow("la raíz") << "/" << QByteArray("ext4") << false << true << false;
        QTest::newRow("de solo lectura") << "/media/cdrom" << QByteArray("iso9660") << true << true << false;
        QTest::newRow("sin permiso") << "/srv/ajeno" << QByteArray("ext4") << false << false << false;
        QTest::newRow("/dev") << "/dev" << QByteArray("devtmpfs") << false << true << false;
        QTest::newRow("/dev/shm") << "/dev/shm" << QByteArray("tmpfs") << false << true << false;
        QTest::newRow("/run/user") << "/run/user/1000" << QByteArray("tmpfs") << false << true << false;
        QTest::newRow("/proc") << "/proc" << QByteArray("proc") << false << true << false;
        QTest::newRow("cgroup") << "/sys/fs/cgroup/cpu" << QByteArray("cgroup") << false << true << false;
        QTest::newRow("/tmp en memoria") << "/tmp" << QByteArray("tmpfs") << false << true << false;
        QTest::newRow("arranque") << "/boot/efi" << QByteArray("vfat") << false << true << false;
        QTest::newRow("imagen de paquete") << "/snap/core/1" << QByteArray("squashfs") << false << true << false;
    }
    void unidades()
    {
        QFETCH(QString, raiz);
        QFETCH(QByteArray, tipo);
        QFETCH(bool, soloLectura);
        QFETCH(bool, escribible);
        QFETCH(bool, ofrecida);
        // Another mount comes first, then the row's root twice, once with a trailing '/', so the
        // result must keep table order and list that root once.
        const QList<Form1::Montaje> tabla{{QStringLiteral("/media/otro"), "ext4", false, true},
                                          {raiz, tipo, soloLectura, escribible},
                                          {raiz + QStringLiteral("/"), tipo, soloLectura, escribible}};
        QStringList esperado{QStringLiteral("/media/otro")};
        if (ofrecida)
            esperado << raiz;  // once, however the table writes it
        QCOMPARE(Form1::unidadesInstalables(tabla), esperado);
    }

    // Four server installs: a good package, none, an unreadable one, and a good one with the
    // partner files.
    void serverInstall_data()
    {
        QTest::addColumn<bool>("package");
        QTest::addColumn<bool>("corrupt");
        QTest::addColumn<bool>("partner");
        QTest::newRow("with package") << true << false << false;
        QTest::newRow("without package") << false << false << false;
        QTest::newRow("unreadable package") << true << true << false;
        QTest::newRow("partner edition") << true << false << true;
    }
    void serverInstall()
    {
        QFETCH(bool, package);
        QFETCH(bool, corrupt);
        QFETCH(bool, partner);
        const QString pkg = m_inst + QStringLiteral("/portal/portal.rar");
        // The corrupt package is 200 bytes of 'q' under the package name, so it exists but cannot
        // be extracted.
        if (package && corrupt)
            writeFile(pkg, QByteArray(200, 'q'));
        else if (package)
            writePackage(pkg);
        if (partner) {
            // Partner files: cola.ini with an empresa, which names the shortcut Kv63, and
            // kv63.ico, which is expected copied into the target and used as its icon.
            writeFile(m_inst + QStringLiteral("/cola.ini"), "[Confi]\r\nempresa=Kv\r\n");
            writeFile(m_inst + QStringLiteral("/kv63.ico"), "icon");
        }
        const QString drive = m_dir->filePath(QStringLiteral("disco"));
        QDir().mkpath(drive);

        bv::ScriptedDialogs d;
        Form1 f(m_inst);
        f.show();
        f.siguiente();
        f.ChkTip[0]->toggle();
        f.siguiente();
        // The temporary folder is added to the drive list and chosen, so the install writes below
        // it instead of to a real drive.
        f.Drive->addItem(drive);
        f.Drive->setCurrentIndex(f.Drive->count() - 1);
        f.siguiente();

        const QString target = drive + QStringLiteral("/dedazire");
        QStringList expected;
        if (!package)
            expected << QStringLiteral("La aplicación Especificada no se encuentra. Consulte con su Proveedor");
        if (corrupt)
            QVERIFY(d.texts().value(0).startsWith(QStringLiteral("No se ha podido extraer el paquete del portal")));
        // After a failed step the closing message says what is missing, never "terminado".
        const QString cierre = d.texts().last();
        if (package && !corrupt) {
            expected << QStringLiteral("Proceso de instalción terminado");
            QCOMPARE(d.standards.last().flags, 64);
            QCOMPARE(f.codigoSalida(), 0);
        } else {
            QVERIFY(cierre.startsWith(QStringLiteral("La instalación no se ha completado. Ha fallado: ")));
            QVERIFY(cierre.contains(package ? QStringLiteral("la extracción del portal")
                                            : QStringLiteral("no se encuentra el paquete del portal")));
            QCOMPARE(d.standards.last().flags, 16);
            QCOMPARE(d.standards.last().title, QStringLiteral("Bvsetup"));
            QCOMPARE(f.codigoSalida(), 1);
            expected << cierre;
        }
        // For a corrupt package the first message is the extraction error, checked apart above, so
        // the comparison starts at the second one.
        QCOMPARE(d.texts().mid(corrupt ? 1 : 0), expected);
        QCOMPARE(f.Unidad, drive);
        if (package && !corrupt) {
            // ultimaOrden is expected in the Windows command form with backslashes, drive +
            // "\dedazire\", while the files checked next were extracted to drive/dedazire on this
            // machine.
            QCOMPARE(f.ultimaOrden, m_inst + QStringLiteral("\\utils\\winrar\\winrar.exe x -y -r ") +
                                        m_inst + QStringLiteral("\\portal\\portal.rar ") + drive +
                                        QStringLiteral("\\dedazire\\"));
            QCOMPARE(readAll(target + QStringLiteral("/rovevuzu.exe")), QStringLiteral("manager"));
            QVERIFY(QFile::exists(target + QStringLiteral("/datos/colabora.ini")));
        }
        const QString name = partner ? QStringLiteral("Kv63") : QStringLiteral("Brivane");
        const QString text = readAll(m_desktop + QLatin1Char('/') + name + QStringLiteral(".desktop"));
        if (!package || corrupt) {
            // no shortcut to a program that is not there
            QVERIFY(cierre.contains(QStringLiteral("no se ha creado el acceso directo del escritorio porque el "
                                                   "gestor de aplicaciones no está en ")
                                    + QDir::toNativeSeparators(target)));
            QCOMPARE(QDir(m_desktop).entryList(QDir::Files), QStringList());
            return;
        }
        // The shortcut carries the install's fixed folder through env and points at rovevuzu.exe,
        // the name the package contains.
        QVERIFY2(text.contains(QStringLiteral("\nExec=env \"DEDAZIRE_DIR=") + m_dir->filePath(QStringLiteral("fixed"))
                               + QStringLiteral("\" \"") + target + QStringLiteral("/rovevuzu.exe\"\n")),
                 qPrintable(text));
        if (partner) {
            QCOMPARE(readAll(target + QStringLiteral("/kv63.ico")), QStringLiteral("icon"));
            QVERIFY(text.contains(QStringLiteral("Icon=") + target + QStringLiteral("/kv63.ico")));
        } else {
            QVERIFY(!text.contains(QStringLiteral("Icon=")));
        }
        QVERIFY(!f.isVisible());
    }

    // The desktop folder lies under a regular file, so it cannot be created; the second message
    // names the failed step.
    void shortcutFailureMakesItIncomplete()
    {
        // A desktop that cannot be written: the shortcut step failed, the program says so and
        // ends with an error code.
        writePackage(m_inst + QStringLiteral("/portal/portal.rar"));
        writeFile(m_dir->filePath(QStringLiteral("noesdir")), "x");
        qputenv("BV_DESKTOP_DIR", m_dir->filePath(QStringLiteral("noesdir/Escritorio")).toUtf8());
        const QString drive = m_dir->filePath(QStringLiteral("disco"));
        QDir().mkpath(drive);
        bv::ScriptedDialogs d;
        Form1 f(m_inst);
        f.show();
        f.siguiente();
        f.ChkTip[0]->toggle();
        f.siguiente();
        f.Drive->addItem(drive);
        f.Drive->setCurrentIndex(f.Drive->count() - 1);
        f.siguiente();
        QCOMPARE(d.texts().size(), 2);
        QVERIFY(d.texts()[0].startsWith(QStringLiteral("Error creando el acceso directo a: ")));
        QCOMPARE(d.texts()[1], QStringLiteral("La instalación no se ha completado. Ha fallado: el acceso directo "
                                              "del escritorio."));
        QCOMPARE(f.codigoSalida(), 1);
        QVERIFY(!f.isVisible());
    }

    // Frmmensa runs Orden, a one-second sleep; 300 ms in, Esc and close must leave it visible with
    // close returning false, and exec returns only once the command ends, so at least 900 ms have
    // passed, after which the window is hidden.
    void progressIgnoresEscWhileRunning()
    {
        // Esc or close while the command runs would hide the window with the work going on.
        bvsetup::Frmmensa m;
        m.Orden = QStringLiteral("/bin/sh -c \"sleep 1\"");
        m.Prog = 5;
        bool visible = false, cerrada = true;
        QTimer::singleShot(300, &m, [&] {
            QTest::keyClick(&m, Qt::Key_Escape);
            cerrada = m.close();
            visible = m.isVisible();
        });
        QElapsedTimer t;
        t.start();
        m.exec();
        QVERIFY(visible);
        QVERIFY(!cerrada);
        QVERIFY(t.elapsed() >= 900);
        QVERIFY(!m.isVisible());
    }

    void salirAndLinks()
    {
        bv::ScriptedDialogs d;
        Form1 f(m_inst);
        f.show();
        // Esc does not end the installer.
        QTest::keyClick(&f, Qt::Key_Escape);
        QVERIFY(f.isVisible());
        // Answers are used in order: after the first, 7, the form stays open; after the second, 6,
        // it closes.
        d.standardAnswers = {7, 6};
        f.salir();
        QVERIFY(f.isVisible());
        QCOMPARE(d.standards[0].text, QStringLiteral("Está seguro de Salir del Instalador"));
        QCOMPARE(d.standards[0].flags, 36);
        f.salir();
        QVERIFY(!f.isVisible());
        // The title bar's close button ends it without a question.
        Form1 g(m_inst);
        g.show();
        d.clear();
        // close() returns true and shows no dialog, unlike salir.
        QVERIFY(g.close());
        QVERIFY(d.texts().isEmpty());
    }

    void headerLinks()
    {
        // The links go to the desktop's opener (a stand-in that records its argument).
        const QString log = m_dir->filePath(QStringLiteral("opened.txt"));
        const QString opener = m_dir->filePath(QStringLiteral("opener.sh"));
        // The log path is single-quoted in the script so a temporary path with spaces still works.
        writeFile(opener, QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(log).toUtf8());
        QFile::setPermissions(opener, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
        bv::process::setOpener(opener);
        Form1 f(m_inst);
        f.show();
        QTest::mouseClick(f.lblweb, Qt::LeftButton);
        QTest::mouseClick(f.Lblmail, Qt::LeftButton);
        QTRY_COMPARE(readAll(log).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 2);
        const QStringList lines = readAll(log).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(lines.contains(QStringLiteral("http://") + f.lblweb->text()));
        QVERIFY(lines.contains(QStringLiteral("mailto:") + f.Lblmail->text()));
        bv::process::setOpener(QString());
    }

    void browseFolder()
    {
        bv::ScriptedDialogs d;
        Form1 f(m_inst);
        f.show();
        f.Txtruta->setText(QStringLiteral("algo"));
        // Scripted folder answers are used in order: the first click gets a path, the second an
        // empty string, which stands for cancelling.
        d.folderAnswers = {QStringLiteral("/srv/dedazire"), QString()};
        QTest::mouseClick(f.Imgruta, Qt::LeftButton);
        QCOMPARE(f.Txtruta->text(), QStringLiteral("/srv/dedazire"));
        QCOMPARE(d.folderTitles, QStringList{QStringLiteral("Ubicación carpeta Dedazire del Servidor")});
        // Cancelling empties the text.
        QTest::mouseClick(f.Imgruta, Qt::LeftButton);
        // Cancelling replaces the text with the empty answer rather than keeping "/srv/dedazire".
        QCOMPARE(f.Txtruta->text(), QString());
    }

private:
    // Recreated by init for each test; replacing it deletes the previous temporary tree with
    // everything written into it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_inst;
    QString m_desktop;
};

QTEST_MAIN(TstSetupForm1)
#include "tst_setup_form1.moc"
