// The update wizard: pages, year check, program boxes, and the search against a local HTTP
// server with real packages: download, record, unpack, staged manager, results and restart.

#include "actualizador.h"
#include "appstate.h"
#include "clock.h"
#include "controles.h"
#include "dialogs.h"
#include "ficini.h"
#include "formularios.h"
#include "frmact.h"
#include "frmini1.h"
#include "ganchos.h"
#include "paths.h"
#include "scrambler.h"
#include "xpprogressbar.h"

#include "paginasact.h"
#include "ficheros.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using bv::test::readFile;
using bv::test::writeFile;

namespace {

// While it lives, no file of this process can grow beyond `bytes` (writes past it fail as on
// a full disk).
struct LimiteFicheros
{
    // Keeps the limits in force before the change, so the destructor can put them back when the
    // guard leaves scope.
    rlimit antes{};
    explicit LimiteFicheros(rlim_t bytes)
    {
        // SIGXFSZ is ignored because its default action ends the process; ignored, a write past
        // the limit fails with an error that the code under test can see.
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &antes);
        rlimit nuevo = antes;
        // Only the soft limit changes; the hard limit stays as it was.
        nuevo.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &nuevo);
    }
    ~LimiteFicheros() { setrlimit(RLIMIT_FSIZE, &antes); }
};

// Sets a file's modification time so tests can make one file count as older than another or give
// two files the same date; Qt changes the time only on an open file, hence the ReadWrite open.
void fechar(const QString &path, const QDateTime &t)
{
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    f.setFileTime(t, QFileDevice::FileModificationTime);
}

// Address of the update list for one program: %1 is the program number, and the account is the one
// init writes to the settings. The tests use 2 for BvFac, 3 for BvNom, 4 for BvRen and 5 for
// BvCon.
const QString kLista = QStringLiteral("/brivane/act/ficherosact.aspx?usuario=usu&clave=CLA&prg=%1&ano=11");
// Download address for one listed file: %1 is the file name as the list gives it, %2 the program
// number.
const QString kDescarga = QStringLiteral("/brivane/act/downexeB.aspx?file=%1&program=%2&usuario=usu&clave=CLA");
// Page that answers with the date of the manager's latest package.
const QString kFechaGestor = QStringLiteral("/brivane/act/FechaAct.aspx?fichero=Gestor.exe");
// The manager package itself, asked for only after its date page.
const QString kGestor = QStringLiteral("/ficheros/exe/actu/Gestor.exe");

} // namespace

// Tests for the update wizard FrmAct. init gives each test its own install folder, settings
// folder, recorded dialogs and local server, and cleanup removes them, so no test sees files or
// requests left by another.
class TstFrmAct : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void apertura();
    void ejercicio_data();
    void ejercicio();
    void cuentaGuardada_data();
    void cuentaGuardada();
    void casillas();
    void ningunPrograma();
    void nadaInstalado();
    void cancelar();
    void escapeEnResultados();

    void busquedaCompleta();
    void impresosUnaVez();
    void descargaFallida_data();
    void descargaFallida();
    void descargaNoGrabada_data();
    void descargaNoGrabada();
    void descargaSobreProgramaEnUso_data();
    void descargaSobreProgramaEnUso();
    void listaSinMarcaFinal_data();
    void listaSinMarcaFinal();
    void modoLocal();
    void nombreFueraDeLaCarpeta();
    void descargarProgreso_data();
    void descargarProgreso();
    void gestorNoMasNuevoSeBorra();
    void cierreDuranteLaBusqueda();
    void transferenciaFallida_data();
    void transferenciaFallida();
    void cancelarTransferenciaParada_data();
    void cancelarTransferenciaParada();
    void ganchos();

private:
    // Creates program folders under the install folder; the wizard enables a program's box only
    // when its folder exists.
    void instalar(std::initializer_list<const char *> folders);
    // Goes from page 0 to page 1 with Siguiente. A failing QCOMPARE here only returns from the
    // helper, but the test is still marked failed.
    void aPagina1(FrmAct &f);
    // Temporary install folder; it and everything written into it are removed when the pointer is
    // reset.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Second temporary folder, whose path is exported as DEDAZIRE_DIR.
    std::unique_ptr<QTemporaryDir> m_fixed;
    // Takes the place of real dialog boxes and records their texts and messages in the order they
    // were shown.
    std::unique_ptr<bv::ScriptedDialogs> m_dialogs;
    // Local HTTP server that answers only the pages each test sets and records each request path
    // in order.
    std::unique_ptr<PaginasAct> m_server;
    // Path of m_dir, which also serves as the installation path in the app state.
    QString m_inst;
};

void TstFrmAct::init()
{
    // Both folders are created before anything reads their paths, so the app state, the paths
    // module and the environment all point to this test's own folders.
    m_dir = std::make_unique<QTemporaryDir>();
    m_fixed = std::make_unique<QTemporaryDir>();
    qputenv("DEDAZIRE_DIR", m_fixed->path().toUtf8());
    m_inst = m_dir->path();
    appState().RutaInstalacion = m_inst;
    bv::paths::setInstallFolder(m_inst);
    appState().Cerrando = false;
    m_dialogs = std::make_unique<bv::ScriptedDialogs>();
    // The server must exist before UrlActualizacion is set, because its base address comes from
    // it.
    m_server = std::make_unique<PaginasAct>();
    appState().UrlActualizacion = m_server->base();
    appState().UrlPortal = QStringLiteral("https://www.example.invalid/portal.aspx");
    // A fixed clock of 10 May 2011 12:00 gives the wizard the year 2011 and lets busquedaCompleta
    // predict the stamp 13:02:05 after it moves the clock on.
    bv::Clock::setFixed(QDateTime(QDate(2011, 5, 10), QTime(12, 0)));
    // A short download time-out, so the stalled-transfer rows end quickly; cleanup restores 30.
    bv::setTiempoEsperaDescarga(1);
    // The saved account is written before any wizard opens, so each wizard starts with usu / CLA
    // unless a test types another.
    GrabarIni("Actualizacion", "Usuario", "usu", bv::paths::machineSettingsFile());
    // The password is stored scrambled with Codificar; cuentaGuardada checks that reading it back
    // gives the plain text.
    GrabarIni("Actualizacion", "Clave", Codificar("CLA"), bv::paths::machineSettingsFile());
    // A stand-in restart script that only records that it ran.
    QVERIFY(writeFile(m_inst + "/ActuBrivane.sh", "#!/bin/sh\ntouch \"$(dirname \"$0\")/reiniciado\"\n"));
    // Owner read, write and execute only, so the wizard can run the script once a manager update
    // is staged.
    QFile::setPermissions(m_inst + "/ActuBrivane.sh", QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                         | QFileDevice::ExeOwner);
}

void TstFrmAct::cleanup()
{
    // Puts the clock back to real time and the time-out back to 30 for anything run after this
    // test.
    bv::Clock::reset();
    bv::setTiempoEsperaDescarga(30);
    // The server is stopped before the folders go; after the unreachable-server row of
    // transferenciaFallida it is already null, and reset on null does nothing.
    m_server.reset();
    m_dialogs.reset();
    m_dir.reset();
    m_fixed.reset();
}

void TstFrmAct::instalar(std::initializer_list<const char *> folders)
{
    // mkpath also makes nested paths and succeeds when the folder already exists.
    for (const char *f : folders)
        QDir(m_inst).mkpath(QString::fromLatin1(f));
}

void TstFrmAct::aPagina1(FrmAct &f)
{
    f.CmdSig->click();
    QCOMPARE(f.pagina(), 1);
}

void TstFrmAct::apertura()
{
    // The lower-case "bvcon" still enables ChkCon, so the wizard matches program folders without
    // regard to case.
    instalar({"BvNom", "bvcon"});
    FrmAct f;
    f.show();
    QCOMPARE(f.windowTitle(), QStringLiteral("Asistente actualización de aplicaciones"));
    // The year box takes 2011 from the fixed clock, not from the system date.
    QCOMPARE(f.TxtEje->value(), 2011.0);
    QCOMPARE(f.TxtUsu->text(), QStringLiteral("usu"));
    QCOMPARE(f.TxtPas->text(), QStringLiteral("CLA"));
    QCOMPARE(f.pagina(), 0);
    QVERIFY(f.Pic0->isVisible());
    QCOMPARE(f.Lbltit->text(), QStringLiteral("Obteniendo datos para la actualización"));
    QVERIFY(f.CmdSig->isEnabled());
    QVERIFY(!f.CmdAnt->isEnabled());
    QVERIFY(f.ChkNom->isEnabled() && f.ChkNom->isChecked());
    QVERIFY(f.ChkCon->isEnabled() && f.ChkCon->isChecked());
    // Programs with no folder are disabled and left unticked.
    for (BvCheck2 *c : {f.ChkOsi, f.ChkFac, f.ChkRen})
        QVERIFY(!c->isEnabled() && !c->isChecked());
    // ChkTodos starts ticked because every enabled box is ticked.
    QVERIFY(f.ChkTodos->isChecked());
}

void TstFrmAct::ejercicio_data()
{
    // Year typed on page 0, and whether Siguiente may leave the page with it.
    QTest::addColumn<int>("ano");
    QTest::addColumn<bool>("pasa");
    // 1997 is refused and 1998 accepted, which puts the lowest accepted year at 1998.
    QTest::newRow("1997") << 1997 << false;
    QTest::newRow("1998") << 1998 << true;
    QTest::newRow("2011") << 2011 << true;
}

void TstFrmAct::ejercicio()
{
    QFETCH(int, ano);
    QFETCH(bool, pasa);
    instalar({"BvNom"});
    FrmAct f;
    f.show();
    f.TxtEje->setValue(ano);
    f.CmdSig->click();
    // A refused year keeps page 0 and shows exactly one message; an accepted one shows none.
    QCOMPARE(f.pagina(), pasa ? 1 : 0);
    QCOMPARE(m_dialogs->texts(),
             pasa ? QStringList() : QStringList{"Ejercicio de Actualización incorrecto."});
    if (pasa) {
        QVERIFY(f.Pic2->isVisible());
        QVERIFY(f.CmdAnt->isEnabled());
        // Anterior on page 1 returns to page 0 and its picture.
        f.CmdAnt->click();
        QCOMPARE(f.pagina(), 0);
        QVERIFY(f.Pic0->isVisible());
    }
}

void TstFrmAct::cuentaGuardada_data()
{
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("clave");
    // A non-ASCII letter and a quote check that the scrambled form reads back exactly; the empty
    // row checks that nothing is scrambled when there is nothing to keep.
    QTest::newRow("otra cuenta") << "ASESOR7" << "Ñu'9x";
    QTest::newRow("la misma") << "usu" << "CLA";
    QTest::newRow("vacía") << "" << "";
}

// The account typed on the first page is kept when the wizard goes on: the next wizard shows
// it and the background check reads it; the password is kept scrambled.
void TstFrmAct::cuentaGuardada()
{
    QFETCH(QString, usuario);
    QFETCH(QString, clave);
    instalar({"BvNom"});
    {
        // The inner block destroys the first wizard before the settings are read, so the checks
        // below see what leaving page 0 wrote.
        FrmAct f;
        f.show();
        f.TxtUsu->setText(usuario);
        f.TxtPas->setText(clave);
        QCOMPARE(f.TxtUsu->text(), usuario);
        QCOMPARE(f.TxtPas->text(), clave);
        aPagina1(f);
        QVERIFY(m_dialogs->texts().isEmpty());
    }
    const QString ini = bv::paths::machineSettingsFile();
    QCOMPARE(LeerIni("Actualizacion", "Usuario", ini), usuario);
    const QString guardada = LeerIni("Actualizacion", "Clave", ini);
    // An empty password is stored as empty, not scrambled; any other is stored exactly as
    // Codificar gives it.
    QCOMPARE(guardada, clave.isEmpty() ? QString() : Codificar(clave));
    QVERIFY(clave.isEmpty() || guardada != clave);
    // The background check reads the same account through cuentaActualizacion, with the password
    // unscrambled.
    const bv::CuentaActualizacion leida = bv::cuentaActualizacion();
    QCOMPARE(leida.usuario, usuario);
    QCOMPARE(leida.clave, clave);
    // A new wizard opened after the first shows the kept account, not the one init wrote.
    FrmAct otro;
    otro.show();
    QCOMPARE(otro.TxtUsu->text(), usuario);
    QCOMPARE(otro.TxtPas->text(), clave);
}

void TstFrmAct::casillas()
{
    instalar({"BvNom", "BvRen"});
    FrmAct f;
    f.show();
    aPagina1(f);
    // Unticking one program also unticks ChkTodos.
    f.ChkNom->click();  // unticks
    QVERIFY(!f.ChkNom->isChecked());
    QVERIFY(!f.ChkTodos->isChecked());
    // Ticking it back leaves ChkTodos unticked; only ChkTodos itself ticks everything again.
    f.ChkNom->click();
    QVERIFY(f.ChkNom->isChecked());
    QVERIFY(!f.ChkTodos->isChecked());
    // With BvNom and BvRen both unticked, ChkTodos is clicked from unticked.
    f.ChkRen->click();
    f.ChkNom->click();
    f.ChkTodos->click();  // ticks every enabled box
    QVERIFY(f.ChkNom->isChecked() && f.ChkRen->isChecked());
    // ChkOsi, ChkFac and ChkCon stay unticked because their programs are not installed and their
    // boxes are disabled.
    QVERIFY(!f.ChkOsi->isChecked() && !f.ChkFac->isChecked() && !f.ChkCon->isChecked());
    f.ChkTodos->click();  // unticking changes nothing else
    QVERIFY(f.ChkNom->isChecked() && f.ChkRen->isChecked());
}

void TstFrmAct::ningunPrograma()
{
    instalar({"BvNom"});
    FrmAct f;
    f.show();
    aPagina1(f);
    // Unticks the only installed program, leaving nothing to search for.
    f.ChkNom->click();
    f.CmdSig->click();
    QCOMPARE(m_dialogs->texts(), QStringList{"Seleccione al menos un programa"});
    QCOMPARE(f.pagina(), 1);
    QVERIFY(f.Pic2->isVisible());
    // The refusal happens before any request reaches the server.
    QVERIFY(m_server->requests.isEmpty());
}

void TstFrmAct::nadaInstalado()
{
    // No program installed: the wizard says so, and still looks for the manager's update.
    m_server->set(kFechaGestor, "05/05/2011");
    FrmAct f;
    f.show();
    aPagina1(f);
    QCOMPARE(m_dialogs->texts(), QStringList{"No hay ningún programa instalado: solo se buscará la "
                                             "actualización del Gestor de aplicaciones."});
    m_dialogs->clear();
    // No program box is ticked here, yet the search is not refused: the manager step still runs.
    f.CmdSig->click();
    QVERIFY(!m_dialogs->texts().contains("Seleccione al menos un programa"));
    // The search goes straight to the results page, page 3.
    QCOMPARE(f.pagina(), 3);
    QVERIFY(m_server->requests.contains(kFechaGestor));
    // No program list is asked for, since no program is installed.
    QVERIFY(!m_server->requests.join(' ').contains("ficherosact"));
}

void TstFrmAct::cancelar()
{
    instalar({"BvNom"});
    FrmAct f;
    f.show();
    aPagina1(f);
    // Cancelar on page 1 returns to page 0 and keeps the wizard open.
    f.Cmdsal->click();
    QCOMPARE(f.pagina(), 0);
    QVERIFY(f.isVisible());
    QTest::keyClick(&f, Qt::Key_Escape);  // acts as Cancelar on page 0
    QVERIFY(!f.isVisible());
}

void TstFrmAct::escapeEnResultados()
{
    instalar({"BvNom"});
    // "**" alone is a list with its end mark and no entries, so the search finishes with nothing
    // to download.
    m_server->set(kLista.arg(3), "**");
    FrmAct f;
    f.show();
    aPagina1(f);
    f.CmdSig->click();
    QCOMPARE(f.pagina(), 3);
    // On the results page Cancelar is disabled and Escape does nothing, so the only way out is
    // Finalizar.
    QVERIFY(!f.Cmdsal->isEnabled());
    QTest::keyClick(&f, Qt::Key_Escape);
    QVERIFY(f.isVisible());
    f.CmdSig->click();  // Finalizar without a staged manager
    QVERIFY(!f.isVisible());
    QVERIFY(m_dialogs->texts().isEmpty());
    // Gives the restart script time to run, had it been started; the file it would touch must
    // still be missing.
    QTest::qWait(200);
    QVERIFY(!QFileInfo::exists(m_inst + "/reiniciado"));
}

void TstFrmAct::busquedaCompleta()
{
    instalar({"BvNom", "BvRen"});
    // The installed manager is running, older than the one in the packages.
    const QString gestor = m_inst + "/rovevuzu";
    QVERIFY(QFile::copy("/bin/sleep", gestor));
    QFile::setPermissions(gestor, QFile::permissions(gestor) | QFileDevice::ExeOwner);
    fechar(gestor, QDateTime(QDate(2010, 1, 1), QTime(9, 0)));
    QProcess manager;
    manager.start(gestor, {"30"});
    QVERIFY(manager.waitForStarted());
    // Income tax is running.
    const QString renta = m_inst + "/BvRen/renta11.exe";
    QVERIFY(QFile::copy("/bin/sleep", renta));
    QFile::setPermissions(renta, QFile::permissions(renta) | QFileDevice::ExeOwner);
    QProcess running;
    running.start(renta, {"30"});
    QVERIFY(running.waitForStarted());
    // Viejo.exe is already recorded with the date the list gives, so the search must not download
    // it.
    QVERIFY(writeFile(m_inst + "/fechasArchivo.txt", "Viejo.exe\r\n01/01/2011\r\n"));

    QTemporaryDir pk;
    // The payroll package writes its folder as "bvnom", while the installed one is "BvNom".
    QVERIFY(hacerZip(pk.path() + "/n.zip", {{"bvnom/VerNom11.txt", "11.2.0\r\n"},
                                            {"bvnom/nomsql11.exe", "prog"}}));
    // Entries dated 1 May 2011, newer than the running manager's 2010 date.
    QVERIFY(hacerZip(pk.path() + "/g.zip", {{"rovevuzu", "nuevo"}, {"leeme.txt", "g"}},
                     QDateTime(QDate(2011, 5, 1), QTime(8, 0))));
    const QByteArray nomina = leerZip(pk.path() + "/n.zip");
    // List entries are name--size--date, split by '|' and closed by "**"; the size given for
    // Nominaw11.exe is that of the served package.
    m_server->set(kLista.arg(3), "Nominaw11.exe--" + QByteArray::number(nomina.size())
                                     + "--01/04/2011|Viejo.exe--5--01/01/2011|**");
    m_server->set(kDescarga.arg("Nominaw11.exe").arg(3), nomina);
    m_server->set(kFechaGestor, "05/05/2011");
    m_server->set(kGestor, leerZip(pk.path() + "/g.zip"));
    // The search takes an hour, two minutes and five seconds.
    m_server->onRequest = [](const QString &t) {
        if (t.contains("ficherosact"))
            bv::Clock::advance((3600 + 125) * 1000);
    };

    FrmAct f;
    f.show();
    aPagina1(f);
    f.CmdSig->click();
    // The programs are stopped only after the search, so both files were in use for all of it.
    running.kill();
    running.waitForFinished();
    manager.kill();
    manager.waitForFinished();

    QCOMPARE(f.pagina(), 3);
    // Each page is asked for once, in this order: program list, payroll download, manager date,
    // manager package; Viejo.exe is skipped because its recorded date matches.
    QCOMPARE(m_server->requests,
             (QStringList{kLista.arg(3), kDescarga.arg("Nominaw11.exe").arg(3), kFechaGestor, kGestor}));
    // Recorded, unpacked, manager installed and staged.
    QVERIFY(!NecesitaActualizar("Nominaw11.exe", QDateTime(QDate(2011, 4, 1), QTime())));
    // into the program's own folder, whatever the case the package writes its name in
    QCOMPARE(readFile(m_inst + "/BvNom/nomsql11.exe"), QByteArray("prog"));
    // Only the existing "BvNom" folder remains; no second "bvnom" folder was created.
    QCOMPARE(QDir(m_inst).entryList({"bvnom"}, QDir::Dirs), QStringList{"BvNom"});
    // Package files other than the manager go straight into the install folder.
    QCOMPARE(readFile(m_inst + "/leeme.txt"), QByteArray("g"));
    // The manager's own file is put in dovirizovir, since the running copy cannot be replaced.
    QCOMPARE(readFile(m_inst + "/dovirizovir/rovevuzu"), QByteArray("nuevo"));
    // The running manager file is left unchanged.
    QCOMPARE(readFile(gestor), readFile("/bin/sleep"));  // in use: left for the restart
    // Only the manager file is staged; other package files are not copied to dovirizovir.
    QVERIFY(!QFileInfo::exists(m_inst + "/dovirizovir/leeme.txt"));
    // The stamp is the clock at that moment: 12:00:00 plus 3725 s gives 13:02:05.
    QCOMPARE(LeerIni("Gestor", "FechaAct", m_inst + "/fechasArchivo.ini"),
             QStringLiteral("10/05/2011 13:02:05"));
    // The downloaded manager package stays in the install folder as Gestor.exe.
    QVERIFY(QFileInfo::exists(m_inst + "/Gestor.exe"));

    // Results page.
    QCOMPARE(f.Lbltit->text(), QStringLiteral("Proceso de actualización finalizado"));
    QCOMPARE(f.CmdSig->text(), QStringLiteral("&Finalizar"));
    QVERIFY(!f.Cmdsal->isEnabled());
    // Row 3 is payroll, with the version read from VerNom11.txt in the package; row 4 is income
    // tax, not updated because it is in use.
    QCOMPARE(f.LblPgm[3]->text(), QStringLiteral("Nómina. Versión: 11.2.0"));
    QCOMPARE(f.LblPgm[4]->text(), QStringLiteral("Renta. Programa en uso en algún equipo."));
    // Visible rows are stacked 24 px apart from y = 32, so hidden rows leave no gaps: 32, 56, 80.
    QCOMPARE(f.LblPgm[3]->y(), 32);
    QCOMPARE(f.LblPgm[4]->y(), 56);
    QCOMPARE(f.LblPgm[7]->text(),
             QStringLiteral("Gestor Aplicaciones. Nueva versión. Es necesario reiniciar el programa."));
    QCOMPARE(f.LblPgm[7]->y(), 80);
    QVERIFY(f.LblPgm[7]->isVisible());
    // The long row is shown whole: every line of it inside the label and the page.
    QVERIFY(f.LblPgm[7]->height() >= f.LblPgm[7]->heightForWidth(f.LblPgm[7]->width()));
    QVERIFY(f.Pic3->rect().contains(f.LblPgm[7]->geometry()));
    QVERIFY(!f.LblPgm[1]->isVisible() && !f.LblPgm[6]->isVisible());
    // The time shown is 02:05 for the 1 h 02 min 05 s the clock moved.
    QCOMPARE(f.LblTiempo->text(), QStringLiteral("Duración del proceso: 02:05"));

    // Finalizar: the restart message, then the restart script.
    f.CmdSig->click();
    // Finalizar with a staged manager shows exactly one message, of width 3, before closing.
    QCOMPARE(m_dialogs->messages.size(), 1);
    QVERIFY(m_dialogs->messages.at(0).prompt.startsWith("Es necesario reiniciar la aplicación"));
    QCOMPARE(m_dialogs->messages.at(0).ancho, quint8(3));
    QVERIFY(!f.isVisible());
    // The restart script runs apart from the wizard, so its file is awaited rather than checked at
    // once.
    QTRY_VERIFY(QFileInfo::exists(m_inst + "/reiniciado"));
}

void TstFrmAct::impresosUnaVez()
{
    instalar({"BvNom", "BvCon"});
    QTemporaryDir pk;
    QVERIFY(hacerZip(pk.path() + "/i.zip", {{"impre11sql.exe", "impresos"}}));
    QVERIFY(hacerZip(pk.path() + "/c.zip", {{"bvcon/VerCon11.txt", "5.0"}}));
    // IMPRE11.exe appears in the lists of both payroll (3) and accounting (5).
    m_server->set(kLista.arg(3), "IMPRE11.exe--10--01/04/2011|IMPRE11b.exe--10--01/04/2011|**");
    m_server->set(kLista.arg(5), "IMPRE11.exe--10--01/04/2011|Contaw11.exe--10--01/04/2011|**");
    // setPrefix answers any address starting with the given text, so every IMPRE download gets the
    // same package.
    m_server->setPrefix("/brivane/act/downexeB.aspx?file=IMPRE", leerZip(pk.path() + "/i.zip"));
    m_server->setPrefix("/brivane/act/downexeB.aspx?file=Contaw11", leerZip(pk.path() + "/c.zip"));
    m_server->set(kFechaGestor, "");
    FrmAct f;
    f.show();
    aPagina1(f);
    f.CmdSig->click();
    QStringList downloads;
    for (const QString &r : m_server->requests)
        if (r.contains("downexeB"))
            downloads << r.section("file=", 1).section('&', 0, 0) + "/" + r.section("program=", 1).left(1);
    // IMPRE11.exe is downloaded only once, for the first program that lists it; IMPRE11b.exe is
    // not asked for at all.
    QCOMPARE(downloads, (QStringList{"IMPRE11.exe/3", "Contaw11.exe/5"}));
    QCOMPARE(readFile(m_inst + "/impre11sql.exe"), QByteArray("impresos"));
    QCOMPARE(f.LblPgm[5]->text(), QStringLiteral("Contabilidad. Versión: 5.0"));
    // Row 6 stays hidden after this search.
    QVERIFY(!f.LblPgm[6]->isVisible());
}

void TstFrmAct::descargaFallida_data()
{
    QTest::addColumn<bool>("local");
    // The local row points UrlPortal at the test server, so both ways the wizard downloads are run
    // against the same pages.
    QTest::newRow("transfer control") << false;
    QTest::newRow("local server") << true;
}

void TstFrmAct::descargaFallida()
{
    QFETCH(bool, local);
    if (local)
        appState().UrlPortal = "http://" + m_server->authority() + "/portal.aspx";
    instalar({"BvNom", "BvRen"});
    QVERIFY(writeFile(m_inst + "/Nominaw11.exe", "anterior"));
    // No download page is set for Nominaw11.exe, so its download fails.
    m_server->set(kLista.arg(3), "Nominaw11.exe--10--01/04/2011|Otro.exe--10--01/04/2011|**");
    m_server->set(kLista.arg(4), "**");
    m_server->set(kFechaGestor, "");
    FrmAct f;
    f.show();
    aPagina1(f);
    f.CmdSig->click();
    // The failure shows one message naming the file, and the search does not stop.
    QCOMPARE(m_dialogs->texts(), QStringList{"No se ha podido descargar el fichero Nominaw11.exe"});
    // Not recorded, the earlier file kept, the rest of the list left, the search goes on.
    QVERIFY(!QFileInfo::exists(m_inst + "/fechasArchivo.txt"));
    QCOMPARE(readFile(m_inst + "/Nominaw11.exe"), QByteArray("anterior"));
    // The entries after the failed one in the same list are dropped, but the next program's list
    // is still asked for.
    QVERIFY(!m_server->requests.join(' ').contains("Otro.exe"));
    QVERIFY(m_server->requests.contains(kLista.arg(4)));
    QCOMPARE(f.pagina(), 3);
}

void TstFrmAct::descargaNoGrabada_data()
{
    QTest::addColumn<bool>("local");
    QTest::newRow("transfer control") << false;
    QTest::newRow("local server") << true;
}

void TstFrmAct::descargaNoGrabada()
{
    // The answer is good but the file cannot be written whole (a full disk: here a file size
    // limit). The older package of that name stays, and is neither unpacked nor recorded.
    QFETCH(bool, local);
    if (local)
        appState().UrlPortal = "http://" + m_server->authority() + "/portal.aspx";
    instalar({"BvNom"});
    QTemporaryDir pk;
    QVERIFY(hacerZip(pk.path() + "/viejo.zip", {{"bvnom/VerNom11.txt", "11.1.0\r\n"}}));
    const QByteArray viejo = leerZip(pk.path() + "/viejo.zip");
    // The earlier package stays well under the 64 KiB limit set below, so writing it here and
    // reading it back are unaffected.
    QVERIFY(viejo.size() < 4000);
    QVERIFY(writeFile(m_inst + "/Nominaw11.exe", viejo));
    // 200000 bytes of varied content, more than three times the 64 KiB limit.
    QByteArray nuevo(200000, 'n');
    for (int i = 0; i < nuevo.size(); ++i)
        nuevo[i] = char((i * 7919) % 251);
    m_server->set(kLista.arg(3), "Nominaw11.exe--200000--01/04/2011|**");
    m_server->set(kDescarga.arg("Nominaw11.exe").arg(3), nuevo);
    m_server->set(kFechaGestor, "");
    FrmAct f;
    f.show();
    aPagina1(f);
    {
        // The limit lasts only for the search; it is lifted at the end of the block, before the
        // checks read files.
        LimiteFicheros limite(64 * 1024);
        f.CmdSig->click();
    }
    QCOMPARE(m_dialogs->texts(), QStringList{"No se ha podido descargar el fichero Nominaw11.exe"});
    // The earlier package is kept byte for byte rather than left cut short.
    QCOMPARE(readFile(m_inst + "/Nominaw11.exe"), viejo);
    QVERIFY(!QFileInfo::exists(m_inst + "/fechasArchivo.txt"));
    // Neither folder spelling holds a version file, so nothing was unpacked.
    QVERIFY(!QFileInfo::exists(m_inst + "/bvnom/VerNom11.txt") && !QFileInfo::exists(m_inst + "/BvNom/VerNom11.txt"));
    QCOMPARE(f.pagina(), 3);
}

void TstFrmAct::descargaSobreProgramaEnUso_data()
{
    QTest::addColumn<bool>("local");
    QTest::addColumn<QString>("nombre");
    QTest::newRow("transfer control") << false << "rovevuzu";
    // The second row names the running file in capitals, so the name must be matched to it without
    // regard to case.
    QTest::newRow("local server, name in other case") << true << "ROVEVUZU";
}

void TstFrmAct::descargaSobreProgramaEnUso()
{
    // A list that names a program running from the installation folder (a damaged list, or a
    // package named like it) never replaces that program: it is a download that failed.
    QFETCH(bool, local);
    QFETCH(QString, nombre);
    if (local)
        appState().UrlPortal = "http://" + m_server->authority() + "/portal.aspx";
    instalar({"BvNom"});
    const QString programa = m_inst + "/rovevuzu";
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), programa));
    const QByteArray antes = readFile(programa);
    QProcess enMarcha;
    enMarcha.start(programa, {"30"});
    QVERIFY(enMarcha.waitForStarted());
    // The test goes on only once the wizard's own check sees the copied program as in use.
    QVERIFY(FicheroEnUso(programa));
    m_server->set(kLista.arg(3), (nombre + "--7--01/04/2011|**").toUtf8());
    m_server->set(kDescarga.arg(nombre).arg(3), "basura!");
    m_server->set(kFechaGestor, "");
    FrmAct f;
    f.show();
    aPagina1(f);
    f.CmdSig->click();
    enMarcha.kill();
    enMarcha.waitForFinished();
    QCOMPARE(m_dialogs->texts(), QStringList{"No se ha podido descargar el fichero " + nombre});
    QCOMPARE(readFile(programa), antes);
    QVERIFY(!QFileInfo::exists(m_inst + "/fechasArchivo.txt"));
    QCOMPARE(f.pagina(), 3);
    // Row 3 (payroll) says the program is in use.
    QVERIFY2(f.LblPgm[3]->text().contains("en uso"), qPrintable(f.LblPgm[3]->text()));
}

void TstFrmAct::listaSinMarcaFinal_data()
{
    // Whether the list page is served at all: once without the "**" end mark, once not served.
    QTest::addColumn<bool>("servida");
    QTest::newRow("list without end mark") << true;
    QTest::newRow("list page missing") << false;
}

void TstFrmAct::listaSinMarcaFinal()
{
    QFETCH(bool, servida);
    instalar({"BvNom", "BvRen"});
    if (servida)
        m_server->set(kLista.arg(3), "a.exe--10--01/04/2011");
    FrmAct f;
    f.show();
    aPagina1(f);
    f.CmdSig->click();
    QCOMPARE(f.pagina(), 3);
    QVERIFY(f.LblPgm[1]->isVisible());
    // Row 1 carries the failure text, a blank line and then more text, over 70 characters in all.
    QVERIFY(f.LblPgm[1]->text().startsWith(
        "No se ha podido realizar la actualización. Intentelo más tarde.\r\n\r\n"));
    QVERIFY(f.LblPgm[1]->text().size() > 70);
    // The text after the blank line must not show the password that the list address carries.
    QVERIFY(!f.LblPgm[1]->text().contains("CLA"));  // the address carries the password
    QVERIFY(!f.LblTiempo->isVisible());
    QVERIFY(!f.LblPgm[3]->isVisible() && !f.LblPgm[4]->isVisible());
    // The remaining programs and the manager step are left out.
    QCOMPARE(m_server->requests, QStringList{kLista.arg(3)});
}

void TstFrmAct::modoLocal()
{
    // Points UrlPortal at the test server, which switches on the local download path.
    appState().UrlPortal = "http://" + m_server->authority() + "/portal.aspx";
    instalar({"BvFac"});
    QTemporaryDir pk;
    QVERIFY(hacerZip(pk.path() + "/f.zip", {{"bvfac/VerFac11.txt", "7.1"}}));
    // A listed size of 0 does not stop the download or the recording.
    m_server->set(kLista.arg(2), "Facturw11.exe--0--01/04/2011|**");
    m_server->set(kDescarga.arg("Facturw11.exe").arg(2), leerZip(pk.path() + "/f.zip"));
    m_server->set(kFechaGestor, "");
    FrmAct f;
    f.show();
    aPagina1(f);
    f.CmdSig->click();
    QCOMPARE(f.LblPgm[2]->text(), QStringLiteral("Facturación. Versión: 7.1"));
    // The entry is recorded with its listed date, as in the other download path.
    QVERIFY(!NecesitaActualizar("Facturw11.exe", QDateTime(QDate(2011, 4, 1), QTime())));
}

void TstFrmAct::nombreFueraDeLaCarpeta()
{
    instalar({"BvNom"});
    // The prefix would answer any download, so the missing requests below show the wizard did not
    // even ask.
    m_server->setPrefix("/brivane/act/downexeB.aspx", "contenido");
    // Names that climb out of the install folder, with '/' or '\', are skipped.
    m_server->set(kLista.arg(3), "../fuera.exe--9--01/04/2011|..\\fuera2.exe--9--01/04/2011|**");
    m_server->set(kFechaGestor, "");
    FrmAct f;
    f.show();
    aPagina1(f);
    f.CmdSig->click();
    QCOMPARE(f.pagina(), 3);
    QVERIFY(!m_server->requests.join(' ').contains("downexeB"));
    // Nothing was written beside the install folder.
    QVERIFY(!QFileInfo::exists(m_dir->path() + "/../fuera.exe"));
    QVERIFY(!QFileInfo::exists(m_inst + "/fechasArchivo.txt"));
}

void TstFrmAct::descargarProgreso_data()
{
    // List text in which %1 is replaced by the package size; expected result of Descargar;
    // expected bar value.
    QTest::addColumn<QString>("lista");
    QTest::addColumn<bool>("resultado");
    QTest::addColumn<int>("barra");
    QTest::newRow("listed size") << "a.zip--%1--01/04/2011|**" << true << 100;
    // Sizes of 0, or smaller than what arrives, still leave the bar at its maximum of 100.
    QTest::newRow("size of 0") << "a.zip--0--01/04/2011|**" << true << 100;
    QTest::newRow("listed smaller than arrives") << "a.zip--100--01/04/2011|**" << true << 100;
    // With no entries Descargar returns false and the bar stays at 0.
    QTest::newRow("no entries") << "**" << false << 0;
}

void TstFrmAct::descargarProgreso()
{
    QFETCH(QString, lista);
    QFETCH(bool, resultado);
    QFETCH(int, barra);
    QTemporaryDir pk;
    QByteArray big(5000, 'x');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 7919 % 251);
    QVERIFY(hacerZip(pk.path() + "/a.zip", {{"datos.bin", big}}));
    const QByteArray zip = leerZip(pk.path() + "/a.zip");
    // QString(lista) copies the fetched text so replace leaves the test data unchanged.
    m_server->set(kLista.arg(2), QString(lista).replace("%1", QString::number(zip.size())).toUtf8());
    m_server->set(kDescarga.arg("a.zip").arg(2), zip);
    FrmAct f;
    // The bar is set to 0 of 100 first, so the final value shows only what Descargar did.
    f.Pb1->setMax(100);
    f.Pb1->setValue(0);
    // Called on a wizard that is not shown: "P2" asks the list of program 2, whose address carries
    // ano=11.
    QCOMPARE(f.Descargar("P2", "11"), resultado);
    QCOMPARE(f.Pb1->value(), barra);
    // The package is unpacked into the install folder and also kept there under its listed name.
    QCOMPARE(readFile(m_inst + "/datos.bin"), resultado ? big : QByteArray());
    QCOMPARE(readFile(m_inst + "/a.zip"), resultado ? zip : QByteArray());
}

void TstFrmAct::gestorNoMasNuevoSeBorra()
{
    instalar({"BvNom"});
    // An installed manager file and a staged one with the same date.
    QVERIFY(writeFile(m_inst + "/rovevuzu", "actual"));
    QVERIFY(writeFile(m_inst + "/dovirizovir/rovevuzu", "igual"));
    const QDateTime t(QDate(2011, 2, 1), QTime(9, 0));
    fechar(m_inst + "/rovevuzu", t);
    fechar(m_inst + "/dovirizovir/rovevuzu", t);
    m_server->set(kLista.arg(3), "**");
    m_server->set(kFechaGestor, "");
    FrmAct f;
    f.show();
    aPagina1(f);
    // A staged manager that is not newer than the installed one is deleted and not reported.
    f.CmdSig->click();
    QVERIFY(!QFileInfo::exists(m_inst + "/dovirizovir/rovevuzu"));
    QVERIFY(!f.LblPgm[7]->isVisible());
    // No version file exists, so the payroll row shows an empty version.
    QCOMPARE(f.LblPgm[3]->text(), QStringLiteral("Nómina. Versión: "));
}

void TstFrmAct::cierreDuranteLaBusqueda()
{
    instalar({"BvNom", "BvRen"});
    m_server->set(kLista.arg(3), "a.exe--10--01/04/2011|**");
    m_server->set(kLista.arg(4), "b.exe--10--01/04/2011|**");
    FrmAct f;
    f.show();
    aPagina1(f);
    // The click is queued, so it runs inside the event loop the wizard spins during the download
    // rather than inside the server's callback.
    m_server->onRequest = [&f](const QString &t) {
        if (t.contains("downexeB"))
            QMetaObject::invokeMethod(f.Cmdsal, "click", Qt::QueuedConnection);
    };
    f.CmdSig->click();
    // The wizard closes in the middle of the search.
    QVERIFY(!f.isVisible());
    QVERIFY(!f.Pic3->isVisible());
    // Nothing more was asked after the close.
    QCOMPARE(m_server->requests.size(), 2);
    QVERIFY(!QFileInfo::exists(m_inst + "/fechasArchivo.txt"));
}

// A download cut short, one that stalls, and a server that cannot be reached: the results page
// says which update failed and why, nothing failed is recorded as installed, and a stalled
// server is given up after the time-out.
void TstFrmAct::transferenciaFallida_data()
{
    using Envio = PaginasAct::Envio;
    // The page that fails: "programa", "gestor", "servidor".
    QTest::addColumn<QString>("pagina");  // the page that fails: "programa", "gestor", "servidor"
    // How the failing page is sent, kept as an int of PaginasAct::Envio.
    QTest::addColumn<int>("envio");
    QTest::addColumn<bool>("local");
    // Start of the row text expected for the failure.
    QTest::addColumn<QString>("fila");
    const QString nomina = "Nómina. No se ha podido descargar el fichero Nominaw11.exe (";
    // The cut-short rows check only up to the opening parenthesis; the stalled rows check the
    // whole time-out text.
    QTest::newRow("program file cut short") << "programa" << int(Envio::Cortado) << false << nomina;
    QTest::newRow("program file cut short, local server") << "programa" << int(Envio::Cortado) << true << nomina;
    QTest::newRow("program file stalled") << "programa" << int(Envio::Parado) << false << nomina + "El servidor de actualizaciones no responde (tiempo de espera agotado)).";
    QTest::newRow("program file stalled, local server") << "programa" << int(Envio::Parado) << true << nomina + "El servidor de actualizaciones no responde (tiempo de espera agotado)).";
    QTest::newRow("manager package cut short") << "gestor" << int(Envio::Cortado) << false << "Gestor Aplicaciones. No se ha podido descargar la actualización (";
    QTest::newRow("manager package stalled") << "gestor" << int(Envio::Parado) << false << "Gestor Aplicaciones. No se ha podido descargar la actualización (El servidor de actualizaciones no responde (tiempo de espera agotado)).";
    // The unreachable row's send mode is not used, since no server is left to answer.
    QTest::newRow("update server unreachable") << "servidor" << int(Envio::Entero) << false << "Gestor Aplicaciones. No se ha podido consultar la actualización: El servidor de actualizaciones no responde (conexión rechazada).";
}

void TstFrmAct::transferenciaFallida()
{
    QFETCH(QString, pagina);
    QFETCH(int, envio);
    QFETCH(bool, local);
    QFETCH(QString, fila);
    if (local)
        appState().UrlPortal = "http://" + m_server->authority() + "/portal.aspx";
    QTemporaryDir pk;
    QVERIFY(hacerZip(pk.path() + "/n.zip", {{"bvnom/VerNom11.txt", "11.2.0\r\n"}}));
    QVERIFY(hacerZip(pk.path() + "/g.zip", {{"rovevuzu", "nuevo"}}));
    const QByteArray nomina = leerZip(pk.path() + "/n.zip");
    // An earlier payroll file that must survive every failure.
    QVERIFY(writeFile(m_inst + "/Nominaw11.exe", "anterior"));
    if (pagina == "programa") {
        instalar({"BvNom"});
        m_server->set(kLista.arg(3), "Nominaw11.exe--" + QByteArray::number(nomina.size()) + "--01/04/2011|**");
        m_server->set(kDescarga.arg("Nominaw11.exe").arg(3), nomina, 200, PaginasAct::Envio(envio));
        m_server->set(kFechaGestor, "");
    } else if (pagina == "gestor") {
        instalar({"BvNom"});
        m_server->set(kLista.arg(3), "**");
        m_server->set(kFechaGestor, "05/05/2011");
        // Only the manager package fails; the list is empty and the date is newer.
        m_server->set(kGestor, leerZip(pk.path() + "/g.zip"), 200, PaginasAct::Envio(envio));
    } else {
        // nothing installed: the search asks only for the manager, of a server that is gone
        const QString base = m_server->base();
        // Stopping the server leaves nothing listening at its address, so the connection is
        // refused.
        m_server.reset();
        appState().UrlActualizacion = base;
    }
    FrmAct f;
    f.show();
    aPagina1(f);
    QElapsedTimer reloj;
    reloj.start();
    f.CmdSig->click();
    // With the 1 s time-out from init, even the stalled rows finish in under 15 s.
    QVERIFY(reloj.elapsed() < 15000);
    QCOMPARE(f.pagina(), 3);
    // Payroll failures appear in row 3, manager and server failures in row 7.
    const int n = pagina == "programa" ? 3 : 7;
    QVERIFY2(f.LblPgm[n]->text().startsWith(fila), qPrintable(f.LblPgm[n]->text()));
    // The row's text and its picture are both shown.
    QVERIFY(f.LblPgm[n]->isVisible() && f.ImgPgm[n]->isVisible());
    // nothing recorded as installed, nothing unpacked, the earlier file kept
    QVERIFY(!QFileInfo::exists(m_inst + "/fechasArchivo.txt"));
    QVERIFY(!QFileInfo::exists(m_inst + "/fechasArchivo.ini"));
    QVERIFY(!QFileInfo::exists(m_inst + "/bvnom/VerNom11.txt") && !QFileInfo::exists(m_inst + "/BvNom/VerNom11.txt"));
    QVERIFY(!QFileInfo::exists(m_inst + "/dovirizovir/rovevuzu"));
    QCOMPARE(readFile(m_inst + "/Nominaw11.exe"), QByteArray("anterior"));
    // no restart is offered
    f.CmdSig->click();
    QVERIFY(!QFileInfo::exists(m_inst + "/reiniciado"));
}

// Cancelar during a download that stalls stops it at once and closes the wizard.
void TstFrmAct::cancelarTransferenciaParada_data()
{
    QTest::addColumn<bool>("gestor");
    QTest::addColumn<bool>("local");
    QTest::newRow("program file") << false << false;
    QTest::newRow("program file, local server") << false << true;
    QTest::newRow("manager package") << true << false;
}

void TstFrmAct::cancelarTransferenciaParada()
{
    QFETCH(bool, gestor);
    QFETCH(bool, local);
    // A 60 s time-out, so finishing within 10 s can only come from Cancelar.
    bv::setTiempoEsperaDescarga(60);
    if (local)
        appState().UrlPortal = "http://" + m_server->authority() + "/portal.aspx";
    instalar({"BvNom"});
    const QByteArray paquete(4000, 'p');
    m_server->set(kLista.arg(3), gestor ? "**" : "Nominaw11.exe--4000--01/04/2011|**");
    // Both the payroll file and the manager package stall; which one is reached depends on the
    // row.
    m_server->set(kDescarga.arg("Nominaw11.exe").arg(3), paquete, 200, PaginasAct::Envio::Parado);
    m_server->set(kFechaGestor, gestor ? "05/05/2011" : "");
    m_server->set(kGestor, paquete, 200, PaginasAct::Envio::Parado);
    FrmAct f;
    f.show();
    aPagina1(f);
    m_server->onRequest = [&f](const QString &t) {
        // Clicks Cancelar 300 ms after a download or manager package request starts; the date page
        // also names Gestor.exe, so it is excluded.
        if (t.contains("downexeB") || (t.contains("Gestor.exe") && !t.contains("FechaAct")))
            QTimer::singleShot(300, f.Cmdsal, &QAbstractButton::click);
    };
    QElapsedTimer reloj;
    reloj.start();
    f.CmdSig->click();
    // Cancelar stops the stalled transfer at once instead of waiting out the 60 s.
    QVERIFY(reloj.elapsed() < 10000);
    QVERIFY(!f.isVisible());
    QVERIFY(!QFileInfo::exists(m_inst + "/fechasArchivo.txt"));
    QVERIFY(!QFileInfo::exists(m_inst + "/fechasArchivo.ini"));
    // The stalled payroll file is not left in the install folder.
    QVERIFY(!QFileInfo::exists(m_inst + "/Nominaw11.exe"));
}

void TstFrmAct::ganchos()
{
    // Clears the hooks first, so the checks below prove that instalarActualizaciones sets both.
    bv::shellHooks() = {};
    bv::instalarActualizaciones();
    QVERIFY(bv::shellHooks().checkUpdates);
    QVERIFY(bv::shellHooks().showUpdateWizard);

    // Opened from the launcher inside the main window: the launcher is blocked, the wizard not.
    Frmini1 *main = Frmini1::instance();
    auto *launcher = new QWidget;
    launcher->setObjectName("FrmBase");
    bv::registerForm(launcher);
    main->addChild(launcher)->show();
    main->setLauncher(launcher);
    main->show();
    // Filled in by the timer below, while the modal wizard holds the call to showUpdateWizard.
    bool abierto = false, asistenteActivo = false, lanzadorBloqueado = false;
    QTimer espera;
    // Polls every 20 ms for the wizard to become the active modal widget.
    espera.setInterval(20);
    QObject::connect(&espera, &QTimer::timeout, [&] {
        auto *f = qobject_cast<FrmAct *>(QApplication::activeModalWidget());
        if (!f || !f->isVisible())
            return;
        espera.stop();
        abierto = true;
        // The wizard itself and its Cancelar button must be usable while it is modal.
        asistenteActivo = f->isEnabled() && f->Cmdsal->isEnabled();
        lanzadorBloqueado = !launcher->isEnabled();
        // Closing the wizard lets showUpdateWizard return.
        f->Cmdsal->click();
    });
    espera.start();
    bv::shellHooks().showUpdateWizard();
    QVERIFY(abierto);
    QVERIFY(asistenteActivo);
    QVERIFY(lanzadorBloqueado);
    // The launcher is enabled again once the wizard has closed.
    QVERIFY(launcher->isEnabled());
    // Deleting the main window also removes the launcher it holds as a child window.
    delete main;
}

QTEST_MAIN(TstFrmAct)
#include "tst_frmact.moc"
