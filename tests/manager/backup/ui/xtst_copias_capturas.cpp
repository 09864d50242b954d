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
#include "xpprogressbar.h"

#include "capturas.h"
#include "shelltestdb.h"

#include <QComboBox>
#include <QLabel>
#include <QTreeWidget>
#include <QtTest>

class XTstCopiasCapturas : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void paginas();
    void programar();
    void recuperacion();

private:
    bool guardar(QWidget *w, const QString &name);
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
    bv::Clock::setFixed(QDateTime(QDate(2012, 3, 14), QTime(10, 0)));
}

void XTstCopiasCapturas::cleanupTestCase()
{
    bv::Clock::reset();
    m_db.reset();
}

bool XTstCopiasCapturas::guardar(QWidget *w, const QString &name)
{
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
    f.CmbApli->setCurrentIndex(f.CmbApli->findText(QStringLiteral("C - Contabilidad")));
    f.CmdSig->click();
    f.ChkIndi->click();
    f.LstVemp->topLevelItem(1)->setCheckState(0, Qt::Checked);
    QVERIFY(guardar(&f, "copias_2_tipo_contabilidad"));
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
    f.MarcarFicheros(true);
    QVERIFY(guardar(&f, "recuperar_3_ficheros"));
    f.CmdAnt->click();
    f.LstVdes->setCurrentItem(f.LstVdes->topLevelItem(1));
    f.CmdSig->click();
    QVERIFY(guardar(&f, "recuperar_3_ficheros_empresa"));
    // The progress page, caught at the first question of the run.
    f.LstVrec->topLevelItem(0)->setCheckState(0, Qt::Checked);
    dialogs.onMessage = [&](const bv::MessageRequest &) {
        if (f.pagina() == 4)
            guardar(&f, "recuperar_4_progreso");
    };
    dialogs.messageAnswers = {7};
    f.CmdSig->click();
}

QTEST_MAIN(XTstCopiasCapturas)
#include "xtst_copias_capturas.moc"
