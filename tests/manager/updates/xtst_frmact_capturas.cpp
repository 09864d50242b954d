// Screenshots of the update wizard's four pages under a real X server, saved to the
// screenshots folder for a look.

#include "capturas.h"
#include "actualizador.h"
#include "appstate.h"
#include "clock.h"
#include "controles.h"
#include "dialogs.h"
#include "ficini.h"
#include "frmact.h"
#include "paths.h"
#include "scrambler.h"
#include "xpprogressbar.h"

#include "paginasact.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

class XTstFrmActCapturas : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void paginas();
    void fallo();
    void descargasFallidas();

private:
    bool guardar(QWidget *w, const QString &name);
    QTemporaryDir m_dir, m_fixed;
};

// Points DEDAZIRE_DIR and the install folder at this test's own temporary folders and makes the
// four program folders. The clock is frozen so that the year in the requests matches the ano=11
// paths below.
void XTstFrmActCapturas::initTestCase()
{
    qputenv("DEDAZIRE_DIR", m_fixed.path().toUtf8());
    appState().RutaInstalacion = m_dir.path();
    bv::paths::setInstallFolder(m_dir.path());
    for (const char *f : {"BvNom", "BvRen", "BvCon", "BvFac"})
        QDir(m_dir.path()).mkpath(f);
    bv::Clock::setFixed(QDateTime(QDate(2011, 5, 10), QTime(12, 0)));
    // Stores the update user and the scrambled key in the machine settings. The server paths
    // expect clave=CLAVE, so the key reaches the requests unscrambled.
    GrabarIni("Actualizacion", "Usuario", "ASESOR1", bv::paths::machineSettingsFile());
    GrabarIni("Actualizacion", "Clave", Codificar("CLAVE"), bv::paths::machineSettingsFile());
}

// Lets events run for 150 ms before grabbing, so the page is painted. It succeeds only when the
// image was saved and is not blank.
bool XTstFrmActCapturas::guardar(QWidget *w, const QString &name)
{
    QTest::qWait(150);
    const QImage img = w->grab().toImage();
    return bv::test::saveShot(img, name) && bv::test::notBlank(img);
}

// Only the lists for prg=3 and prg=5 are answered, with "**", and the manager's date is answered
// empty. The BvNom version file written below reads 11.2.0.
void XTstFrmActCapturas::paginas()
{
    bv::ScriptedDialogs dialogs;
    PaginasAct server;
    appState().UrlActualizacion = server.base();
    server.set("/brivane/act/ficherosact.aspx?usuario=ASESOR1&clave=CLAVE&prg=3&ano=11", "**");
    server.set("/brivane/act/ficherosact.aspx?usuario=ASESOR1&clave=CLAVE&prg=5&ano=11", "**");
    server.set("/brivane/act/FechaAct.aspx?fichero=Gestor.exe", "");
    QFile v(m_dir.path() + "/BvNom/VerNom11.txt");
    QVERIFY(v.open(QIODevice::WriteOnly));
    v.write("11.2.0\r\n");
    v.close();

    FrmAct f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QVERIFY(guardar(&f, "frmact_0_ejercicio"));
    // The first CmdSig click moves from the year page to the programs page.
    f.CmdSig->click();
    QVERIFY(guardar(&f, "frmact_1_programas"));

    // The search page, caught while the payroll list is asked.
    bool shot = false;
    // onRequest runs for each request the server receives. The first prg=3 request arrives while
    // the search page is showing, so the shot is taken from inside the handler, with the label and
    // bar set by hand.
    server.onRequest = [&](const QString &t) {
        if (!shot && t.contains("prg=3")) {
            shot = true;
            f.LblPrg->setText("Nómina");
            f.Pb1->setValue(40);
            QVERIFY(guardar(&f, "frmact_2_busqueda"));
        }
    };
    // After ChkFac and ChkRen are toggled, the next CmdSig click runs the search, which must end
    // on page 3 with the handler having fired.
    f.ChkFac->click();
    f.ChkRen->click();
    f.CmdSig->click();
    QVERIFY(shot);
    QCOMPARE(f.pagina(), 3);
    QVERIFY(guardar(&f, "frmact_3_resultado"));
}

// Every ficherosact.aspx request, whatever its query, gets the same answer through the prefix
// rule. Two clicks then end on page 3 showing the failure.
void XTstFrmActCapturas::fallo()
{
    bv::ScriptedDialogs dialogs;
    PaginasAct server;
    appState().UrlActualizacion = server.base();
    server.setPrefix("/brivane/act/ficherosact.aspx", "a--1--01/01/2011");
    FrmAct f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.CmdSig->click();
    f.CmdSig->click();
    QCOMPARE(f.pagina(), 3);
    QVERIFY(guardar(&f, "frmact_3_fallo"));
}

// The results page after downloads that failed: a program file cut short, a stalled manager
// package given up after the time-out, and a program in use.
void XTstFrmActCapturas::descargasFallidas()
{
    bv::ScriptedDialogs dialogs;
    PaginasAct server;
    appState().UrlActualizacion = server.base();
    // The download time-out is cut to 1 so the stalled manager package gives up quickly; it is put
    // back to 30 at the end.
    bv::setTiempoEsperaDescarga(1);
    const QString lista = "/brivane/act/ficherosact.aspx?usuario=ASESOR1&clave=CLAVE&prg=%1&ano=11";
    // The prg=3 list offers Nominaw11.exe of 4000 bytes. Its download sends those 4000 bytes with
    // Envio::Cortado, and the Gestor.exe download sends 4000 bytes with Envio::Parado.
    server.set(lista.arg(3), "Nominaw11.exe--4000--01/04/2011|**");
    server.set("/brivane/act/downexeB.aspx?file=Nominaw11.exe&program=3&usuario=ASESOR1&clave=CLAVE",
               QByteArray(4000, 'n'), 200, PaginasAct::Envio::Cortado);
    server.set(lista.arg(5), "**");
    server.set(lista.arg(2), "**");
    // Unlike the empty answer in paginas, a date here makes the manager package part of the run,
    // so its failed download shows on the results page.
    server.set("/brivane/act/FechaAct.aspx?fichero=Gestor.exe", "05/05/2011");
    server.set("/ficheros/exe/actu/Gestor.exe", QByteArray(4000, 'g'), 200, PaginasAct::Envio::Parado);
    FrmAct f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.CmdSig->click();
    f.ChkRen->click();
    f.CmdSig->click();
    QCOMPARE(f.pagina(), 3);
    // LblPgm[3] and LblPgm[7] are the result lines for the payroll program and the application
    // manager; each must open with its own download failure.
    QVERIFY(f.LblPgm[3]->text().startsWith("Nómina. No se ha podido descargar"));
    QVERIFY(f.LblPgm[7]->text().startsWith("Gestor Aplicaciones. No se ha podido descargar"));
    QVERIFY(guardar(&f, "frmact_3_descargas_fallidas"));
    bv::setTiempoEsperaDescarga(30);
}

QTEST_MAIN(XTstFrmActCapturas)
#include "xtst_frmact_capturas.moc"
