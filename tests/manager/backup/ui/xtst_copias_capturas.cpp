// Screenshots of the copy wizard's pages and of the scheduled-copy window under a real X
// server, for a look.

#include "appstate.h"
#include "clock.h"
#include "controles.h"
#include "dialogs.h"
#include "carpetacopias.h"
#include "copiasasistente.h"
#include "frmasiscopias.h"
#include "frmasisrec.h"
#include "frmprgcop.h"
#include "msgfrm.h"
#include "xpprogressbar.h"

#include "capturas.h"
#include "shelltestdb.h"

#include <QComboBox>
#include <QLabel>
#include <QTreeWidget>
#include <QtTest>

// Screenshot tests for the copy wizard, the scheduled-copy window and the restore wizard. They
// share one test database set up once for the whole run and a clock fixed at the same moment for
// every test.
class XTstCopiasCapturas : public QObject
{
    Q_OBJECT

private slots:
    // Creates the Brivane, EmpreConta and BvCon1 databases, fills the main connection with the
    // "muestra" schema, makes the application folders under the install path and fixes the clock.
    void initTestCase();
    void cleanupTestCase();
    void paginas();
    void programar();
    void recuperacion();
    void resultados();

private:
    // Waits, grabs the widget, saves the image under `name`, and is true only when the save
    // succeeded and the image is not blank.
    bool guardar(QWidget *w, const QString &name);
    // Holds the databases and temporary folders for every test until cleanupTestCase releases
    // them.
    std::unique_ptr<ShellTestDb> m_db;
};

void XTstCopiasCapturas::initTestCase()
{
    m_db = std::make_unique<ShellTestDb>();
    m_db->createDatabase(QStringLiteral("Brivane"), QStringLiteral("brivane"));
    m_db->createDatabase(QStringLiteral("EmpreConta"), QStringLiteral("empreconta"));
    bv::runSchema(QStringLiteral("muestra"), appState().Conexiones.Principal);
    m_db->createDatabase(QStringLiteral("BvCon1"), QStringLiteral("empresa_con"));
    for (const char *d : {"BvCon", "BvNom", "BvRen", "BvOsi"})
        QDir(m_db->install).mkpath(QString::fromLatin1(d));
    // The fixed date keeps dates shown in the windows the same on every run.
    bv::Clock::setFixed(QDateTime(QDate(2012, 3, 14), QTime(10, 0)));
}

void XTstCopiasCapturas::cleanupTestCase()
{
    // The clock goes back to real time before the databases are released.
    bv::Clock::reset();
    m_db.reset();
}

bool XTstCopiasCapturas::guardar(QWidget *w, const QString &name)
{
    // The 150 ms wait lets pending paint events run, so the grab shows the page as drawn.
    QTest::qWait(150);
    const QImage img = w->grab().toImage();
    return bv::test::saveShot(img, name) && bv::test::notBlank(img);
}

void XTstCopiasCapturas::paginas()
{
    bv::ScriptedDialogs dialogs;
    FrmAsisCopias f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.Txtdes->setText(m_db->tmp.path());
    QVERIFY(guardar(&f, "copias_1_destino"));
    // If findText finds no entry it returns -1, and setCurrentIndex(-1) leaves the combo with no
    // selection.
    f.CmbApli->setCurrentIndex(f.CmbApli->findText(QStringLiteral("C - Contabilidad")));
    f.CmdSig->click();
    f.ChkIndi->click();
    f.LstVemp->topLevelItem(1)->setCheckState(0, Qt::Checked);
    QVERIFY(guardar(&f, "copias_2_tipo_contabilidad"));
    // Each application is shown by going back to the first page, choosing another entry, and
    // moving forward again to its type page.
    f.CmdAnt->click();
    f.CmbApli->setCurrentIndex(f.CmbApli->findText(QStringLiteral("N - Nóminas y SS")));
    f.CmdSig->click();
    QVERIFY(guardar(&f, "copias_2_tipo_nomina"));
    f.CmdAnt->click();
    f.CmbApli->setCurrentIndex(f.CmbApli->findText(QStringLiteral("T - Todas")));
    f.CmdSig->click();
    QVERIFY(guardar(&f, "copias_2_tipo_todas"));
    f.CmdAnt->click();
    f.CmbApli->setCurrentIndex(f.CmbApli->findText(QStringLiteral("A - Agenda")));
    f.CmdSig->click();
    // The progress page is caught while the run packs the archive.
    bool visto = false;
    // The click on Next at 210 only returns when the run ends. The 5 ms timer fires while the run
    // lets events through, and `visto` keeps it to a single shot of page 3.
    QTimer espia;
    espia.setInterval(5);
    QObject::connect(&espia, &QTimer::timeout, [&] {
        if (!visto && f.pagina() == 3) {
            visto = true;
            guardar(&f, "copias_3_progreso");
        }
    });
    espia.start();
    f.CmdSig->click();
    espia.stop();
    QCOMPARE(f.pagina(), 4);
    // Page 4 is saved under a different name when the copy failed, so a failed run still leaves a
    // picture.
    QVERIFY(guardar(&f, f.copiaCorrecta() ? "copias_4_resultado" : "copias_4_error"));
}

void XTstCopiasCapturas::programar()
{
    bv::ScriptedDialogs dialogs;
    FrmPrgCop f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QVERIFY(guardar(&f, "copias_programar"));
}

void XTstCopiasCapturas::recuperacion()
{
    bv::ScriptedDialogs dialogs;
    // Two copies to choose from: one company with its year, and a complete one.
    const QString destino = m_db->tmp.path() + QStringLiteral("/copias/");
    QDir().mkpath(destino);
    // Makes two copies with company 1: "U" with year 2011 and "T" with no year. The work folder is
    // prepared again before each one.
    for (const QString &ambito : {QStringLiteral("U"), QStringLiteral("T")}) {
        bv::copias::PrepararCarpetaTrabajo();
        bv::copias::PeticionCopia p;
        p.letra = QStringLiteral("C");
        p.destino = destino;
        p.ambito = ambito;
        p.empresas = {QStringLiteral("1")};
        p.anoCon = ambito == QLatin1String("U") ? QStringLiteral("2011") : QString();
        QVERIFY(bv::copias::EjecutarCopia(p, {}).correcta);
    }
    FrmAsisRec f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.Txtdes->setText(destino);
    QVERIFY(guardar(&f, "recuperar_1_origen"));
    f.CmdSig->click();
    f.LstVdes->setCurrentItem(f.LstVdes->topLevelItem(0));
    QVERIFY(guardar(&f, "recuperar_2_copia"));
    f.CmdSig->click();
    // Ticks every file in the list for the first copy's shot.
    f.MarcarFicheros(true);
    QVERIFY(guardar(&f, "recuperar_3_ficheros"));
    f.CmdAnt->click();
    // Goes back and picks the second copy, so its file list is shown as well.
    f.LstVdes->setCurrentItem(f.LstVdes->topLevelItem(1));
    f.CmdSig->click();
    QVERIFY(guardar(&f, "recuperar_3_ficheros_empresa"));
    // The progress page, caught at the first question of the run.
    f.LstVrec->topLevelItem(0)->setCheckState(0, Qt::Checked);
    // The hook runs at each message of the run and saves a shot only while the wizard is on page
    // 4. The single scripted answer set at 262 answers the message.
    dialogs.onMessage = [&](const bv::MessageRequest &) {
        if (f.pagina() == 4)
            guardar(&f, "recuperar_4_progreso");
    };
    dialogs.messageAnswers = {7};
    f.CmdSig->click();
}

void XTstCopiasCapturas::resultados()
{
    // The end of copies that lack something or have nothing to copy: the message box and the
    // last page.
    bv::ScriptedDialogs dialogs;
    // `n` numbers the messages within one case and is reset for each case. `nombre` puts the
    // case's name into the file name.
    int n = 0;
    QString nombre;
    dialogs.onMessage = [&](const bv::MessageRequest &r) {
        // The request is copied because the shot is drawn from a local copy rather than from the
        // request passed in.
        bv::MessageRequest copia = r;
        MsgFrm box;
        box.prepareMessage(copia);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        guardar(&box, QStringLiteral("copias_5_%1_mensaje_%2").arg(nombre).arg(++n));
    };
    const QString destino = m_db->tmp.path() + QStringLiteral("/resultados/");
    QDir().mkpath(destino);
    struct Caso
    {
        const char *nombre, *letra;
        bool individual;
        // Used only when `individual` is true, so -1 never reaches topLevelItem.
        int empresa;  // row ticked besides company 1's
        const char *ano;
    };
    // "rota": the shared database Comun, damaged, cannot be backed up.
    m_db->createDatabase(QStringLiteral("Comun"));
    for (const Caso &c : {Caso{"sin_base", "C", true, 1, "2011"}, Caso{"nada", "R", false, -1, "2010"},
                          Caso{"incompleta", "C", false, -1, ""}}) {
        nombre = QString::fromLatin1(c.nombre);
        n = 0;
        // Looks up Comun's file in sysdatabases, closes every engine connection, then overwrites
        // the file with 8192 'x' bytes so the database is damaged before the copy.
        if (nombre == QLatin1String("incompleta")) {
            Recordset rs;
            AbrirConsulta(rs, "SELECT filename FROM sysdatabases WHERE name = 'Comun'", adOpenForwardOnly,
                          appState().Conexiones.Master);
            const QString fichero = SinNulo(rs.value(0));
            CerrarConsulta(rs);
            bv::db::engine().closeAll();
            QFile f(fichero);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray(8192, 'x'));
        }
        FrmAsisCopias w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.Txtdes->setText(destino);
        // The combo entry is matched by its leading letter, for example "C" for "C -
        // Contabilidad".
        w.CmbApli->setCurrentIndex(w.CmbApli->findText(QLatin1String(c.letra), Qt::MatchStartsWith));
        w.CmdSig->click();
        // Accounting copies choose individual or complete, and an individual copy also takes a
        // year and two ticked companies. Other applications only take the year in txtEjer.
        if (QLatin1String(c.letra) == QLatin1String("C")) {
            (c.individual ? w.ChkIndi : w.ChkCom)->click();
            if (c.individual) {
                w.TxtAno->setText(QString::fromLatin1(c.ano));
                w.LstVemp->topLevelItem(0)->setCheckState(0, Qt::Checked);
                w.LstVemp->topLevelItem(c.empresa)->setCheckState(0, Qt::Checked);
            }
        } else {
            w.txtEjer->setText(QString::fromLatin1(c.ano));
        }
        w.CmdSig->click();
        // Whatever the case, the run must end on the result page.
        QCOMPARE(w.pagina(), 4);
        QVERIFY(guardar(&w, QStringLiteral("copias_5_%1_pagina").arg(nombre)));
    }
}

QTEST_MAIN(XTstCopiasCapturas)
#include "xtst_copias_capturas.moc"
