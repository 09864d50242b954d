// The copy wizard's pages: what each program's type page shows, the checks that keep the user
// on a page, the company list, the reminder toggle and the keys.

#include "appstate.h"
#include "carpetacopias.h"
#include "clock.h"
#include "controles.h"
#include "dialogs.h"
#include "formularios.h"
#include "ficini.h"
#include "frmasiscopias.h"
#include "paths.h"

#include "shelltestdb.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTreeWidget>
#include <QtTest>

class TstFrmAsisCopias : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test: one shell database with the Brivane and EmpreConta databases, the
    // sample schema on the principal connection, and program folders for contabilidad, nóminas and
    // renta under the installation. Dialog texts are captured instead of shown, and the clock is
    // held still.
    void init();
    void cleanup();

    void apertura();
    void destinoVacio();
    void paginaTipo_data();
    void paginaTipo();
    void ejercicio_data();
    void ejercicio();
    void casillas();
    void sinEmpresas();
    void avisoCtrlQ();
    void escape();
    void ventanaDeDebajo();

private:
    void elegir(FrmAsisCopias &f, const QString &letra);
    void marcar(FrmAsisCopias &f, int fila);
    std::unique_ptr<ShellTestDb> m_db;
    std::unique_ptr<bv::ScriptedDialogs> m_dialogs;
};

void TstFrmAsisCopias::init()
{
    m_db = std::make_unique<ShellTestDb>();
    m_db->createDatabase(QStringLiteral("Brivane"), QStringLiteral("brivane"));
    m_db->createDatabase(QStringLiteral("EmpreConta"), QStringLiteral("empreconta"));
    // The sample schema supplies the three accounting companies that paginaTipo expects in the
    // company list.
    bv::runSchema(QStringLiteral("muestra"), appState().Conexiones.Principal);
    for (const char *d : {"BvCon", "BvNom", "BvRen"})
        QDir(m_db->install).mkpath(QString::fromLatin1(d));
    m_dialogs = std::make_unique<bv::ScriptedDialogs>();
    // A fixed clock makes the default years on page 2 predictable, so renta can be checked at one
    // year below the others.
    bv::Clock::setFixed(QDateTime(QDate(2012, 3, 14), QTime(10, 0)));
}

void TstFrmAsisCopias::cleanup()
{
    // Cleanup undoes init in reverse order (clock, then dialogs, then database), so nothing from
    // one test reaches the next.
    bv::Clock::reset();
    m_dialogs.reset();
    m_db.reset();
}

// Selects the first program whose combo text starts with the letter followed by a space. For
// example, "C" matches "C - Contabilidad". The trailing space means the text must start with the
// whole code and not merely share its first letter.
void TstFrmAsisCopias::elegir(FrmAsisCopias &f, const QString &letra)
{
    for (int i = 0; i < f.CmbApli->count(); ++i)
        if (f.CmbApli->itemText(i).startsWith(letra + QLatin1Char(' '))) {
            f.CmbApli->setCurrentIndex(i);
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no program ") + letra));
}

void TstFrmAsisCopias::marcar(FrmAsisCopias &f, int fila)
{
    // Ticks column 0 of a top-level company row. The row must already exist, so the company list
    // has to be loaded on page 2 first.
    f.LstVemp->topLevelItem(fila)->setCheckState(0, Qt::Checked);
}

void TstFrmAsisCopias::apertura()
{
    FrmAsisCopias f;
    f.show();
    QCOMPARE(f.windowTitle(), QStringLiteral("Asistente para copias de Seguridad"));
    QStringList items;
    for (int i = 0; i < f.CmbApli->count(); ++i)
        items << f.CmbApli->itemText(i);
    // Installed programs in their order, then the agenda and all programs.
    QCOMPARE(items, (QStringList{"N - Nóminas y SS", "R - Renta", "C - Contabilidad", "A - Agenda", "T - Todas"}));
    // With no stored destination, the documents folder is proposed, and it must exist as a
    // directory.
    QCOMPARE(f.Txtdes->text(), bv::copias::CarpetaDocumentos());
    QVERIFY(QFileInfo(f.Txtdes->text()).isDir());
    QCOMPARE(f.Lblser->text(), QStringLiteral("Servidor: ") + appState().NomServidor);
    QCOMPARE(f.pagina(), 1);
    QVERIFY(f.Pag[1]->isVisible());
    QVERIFY(!f.CmdAnt->isEnabled());
    QVERIFY(f.CmbProg->isEnabled());
    QVERIFY(f.LblLat[1]->isVisible());
    QVERIFY(!f.LblLat[2]->isVisible());
    // The work folder was prepared, empty.
    QVERIFY(!appState().CarpetaTrabajo.isEmpty());
    QVERIFY(QDir(appState().CarpetaTrabajo).isEmpty());

    // A stored destination that exists is proposed again.
    const QString copias = m_db->tmp.path() + QStringLiteral("/copias");
    QVERIFY(QDir().mkpath(copias));
    // Stores the last route. A wizard built afterwards reads it at construction, without being
    // shown, and proposes it in native separators.
    QVERIFY(bv::copias::GrabarUltimaRuta(copias));
    FrmAsisCopias g;
    QCOMPARE(g.Txtdes->text(), QDir::toNativeSeparators(copias));
}

void TstFrmAsisCopias::destinoVacio()
{
    FrmAsisCopias f;
    f.show();
    // A destination of only spaces counts as empty, so Next stays on page 1 and shows a single
    // message.
    f.Txtdes->setText(QStringLiteral("   "));
    f.CmdSig->click();
    QCOMPARE(f.pagina(), 1);
    QCOMPARE(m_dialogs->texts(), QStringList{"Debe seleccionar la carpeta de destino"});
}

void TstFrmAsisCopias::paginaTipo_data()
{
    // Each row gives the program letter and the one panel that page 2 shows for it. It also gives
    // the default year and whether the general and printouts boxes appear. Todas has no year
    // field, so its year stays blank.
    QTest::addColumn<QString>("letra");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("ano");
    QTest::addColumn<bool>("general");
    QTest::addColumn<bool>("impresos");
    QTest::newRow("contabilidad") << "C" << "PictureCon" << "2012" << false << false;
    QTest::newRow("nomina") << "N" << "PicResto" << "2012" << true << true;
    QTest::newRow("renta: the year before") << "R" << "PicResto" << "2011" << true << false;
    QTest::newRow("agenda") << "A" << "PicResto" << "2012" << false << false;
    QTest::newRow("todas") << "T" << "PicTodos" << "" << false << false;
}

void TstFrmAsisCopias::paginaTipo()
{
    QFETCH(QString, letra);
    QFETCH(QString, panel);
    QFETCH(QString, ano);
    QFETCH(bool, general);
    QFETCH(bool, impresos);
    FrmAsisCopias f;
    f.show();
    elegir(f, letra);
    f.CmdSig->click();
    QCOMPARE(f.pagina(), 2);
    // Exactly one of the three panels is visible, picked by matching its object name to the row's
    // panel.
    for (QWidget *p : {f.PictureCon, f.PicResto, f.PicTodos})
        QCOMPARE(p->isVisible(), p->objectName() == panel);
    QVERIFY(f.LblLat[2]->isVisible());
    QVERIFY(f.CmdAnt->isEnabled());
    QVERIFY(!f.CmbProg->isEnabled());
    if (panel == QLatin1String("PictureCon")) {
        QCOMPARE(f.TxtAno->text(), ano);
        QCOMPARE(f.LstVemp->topLevelItemCount(), 3);  // the sample's accounting companies
        QCOMPARE(f.LstVemp->topLevelItem(0)->text(1), QStringLiteral("1"));
        QVERIFY(!f.ChkImp->isVisible());
    } else if (panel == QLatin1String("PicResto")) {
        QCOMPARE(f.txtEjer->text(), ano);
        QCOMPARE(f.ChkGeneral->isVisible(), general);
        QCOMPARE(f.ChkImpre->isVisible(), impresos);
    }
    // Back returns to page 1 and shows its panel again.
    f.CmdAnt->click();
    QCOMPARE(f.pagina(), 1);
    QVERIFY(f.Pag[1]->isVisible());
}

void TstFrmAsisCopias::ejercicio_data()
{
    // Each program has its own lowest accepted year: contabilidad 2008, nóminas 2007, renta 2010.
    // Agenda rejects 2009. A blank year passes for contabilidad and agenda, and non-numeric text
    // is rejected.
    QTest::addColumn<QString>("letra");
    QTest::addColumn<QString>("ano");
    QTest::addColumn<bool>("pasa");
    QTest::newRow("C 2007") << "C" << "2007" << false;
    QTest::newRow("C 2008") << "C" << "2008" << true;
    QTest::newRow("C blank") << "C" << "" << true;
    QTest::newRow("C text") << "C" << "20x1" << false;
    QTest::newRow("N 2006") << "N" << "2006" << false;
    QTest::newRow("N 2007") << "N" << "2007" << true;
    QTest::newRow("R 2009") << "R" << "2009" << false;
    QTest::newRow("R 2010") << "R" << "2010" << true;
    QTest::newRow("A 2009") << "A" << "2009" << false;
    QTest::newRow("A blank") << "A" << "" << true;
}

void TstFrmAsisCopias::ejercicio()
{
    QFETCH(QString, letra);
    QFETCH(QString, ano);
    QFETCH(bool, pasa);
    FrmAsisCopias f;
    f.show();
    elegir(f, letra);
    f.CmdSig->click();
    // For contabilidad, the individual type is chosen and the first company ticked, so the type
    // and company checks pass and only the year decides.
    if (letra == QLatin1String("C")) {
        f.ChkIndi->click();
        marcar(f, 0);
        f.TxtAno->setText(ano);
    } else {
        f.txtEjer->setText(ano);
    }
    // A destination that cannot exist: a check that passes reaches the run, which fails there.
    f.Txtdes->setText(QStringLiteral("/nonexistent/destino"));
    f.CmdSig->click();
    if (!pasa) {
        QCOMPARE(f.pagina(), 2);
        QCOMPARE(m_dialogs->texts(), QStringList{"El Ejercicio introducido es incorrecto"});
    } else {
        QCOMPARE(f.pagina(), 4);
        QVERIFY(!m_dialogs->texts().contains(QStringLiteral("El Ejercicio introducido es incorrecto")));
        QVERIFY(!f.copiaCorrecta());
    }
}

void TstFrmAsisCopias::casillas()
{
    FrmAsisCopias f;
    f.show();
    elegir(f, QStringLiteral("C"));
    f.CmdSig->click();
    // Neither box: the type must be given.
    f.CmdSig->click();
    QCOMPARE(m_dialogs->texts().last(), QStringLiteral("Debe Especificar el Tipo de Copia a realizar"));
    // Ticking individual shows the printouts box and makes the year editable.
    f.ChkIndi->click();
    QVERIFY(f.ChkImp->isVisible());
    QVERIFY(!f.TxtAno->isReadOnly());
    // Individual copy with no company ticked.
    f.CmdSig->click();
    QCOMPARE(m_dialogs->texts().last(), QStringLiteral("Debe Seleccionar la/s Empresa/s a realizar las Copias"));
    QCOMPARE(f.pagina(), 2);
    marcar(f, 1);
    f.ChkImp->setChecked(true);
    // Choosing complete undoes the individual choice. It unticks individual and printouts, hides
    // printouts, blanks the year, makes it read-only and clears the ticked company.
    f.ChkCom->click();
    QVERIFY(!f.ChkIndi->isChecked());
    QVERIFY(f.TxtAno->text().isEmpty());
    QVERIFY(f.TxtAno->isReadOnly());
    QVERIFY(!f.ChkImp->isVisible());
    QVERIFY(!f.ChkImp->isChecked());
    QCOMPARE(f.LstVemp->topLevelItem(1)->checkState(0), Qt::Unchecked);
    // Unticking leaves both unticked.
    f.ChkCom->click();
    QVERIFY(!f.ChkCom->isChecked() && !f.ChkIndi->isChecked());
}

void TstFrmAsisCopias::sinEmpresas()
{
    // Without the accounting companies database the list is empty and the user is told why.
    EjecutarSql(QStringLiteral("DROP DATABASE EmpreConta"), appState().Conexiones.Master);
    FrmAsisCopias f;
    f.show();
    elegir(f, QStringLiteral("C"));
    f.CmdSig->click();
    QCOMPARE(f.pagina(), 2);
    QCOMPARE(f.LstVemp->topLevelItemCount(), 0);
    QVERIFY(m_dialogs->texts().last().startsWith(QStringLiteral("No se ha podido leer la lista de empresas")));
}

void TstFrmAsisCopias::avisoCtrlQ()
{
    FrmAsisCopias f;
    f.show();
    // The window must be active before the key click, otherwise Ctrl+Q never reaches the wizard.
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    // The first Ctrl+Q stores one value in FechaCopias and reports the reminder as off.
    QTest::keyClick(&f, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(m_dialogs->texts().size(), 1);
    QCOMPARE(m_dialogs->texts().last(), QStringLiteral("Desactivado mensaje de copias de seguridad"));
    const QString fichero = bv::copias::ficheroFechasCopias();
    QCOMPARE(LeerIni(QStringLiteral("Copias"), QStringLiteral("FechaCopias"), fichero), QStringLiteral("01/01/2090"));
    // The second press, sent to the destination box, stores the other value and reports the
    // reminder back on. This shows the shortcut also works while a child widget has the key.
    QTest::keyClick(f.Txtdes, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(m_dialogs->texts().last(), QStringLiteral("Reactivado mensaje de copias de seguridad"));
    QCOMPARE(LeerIni(QStringLiteral("Copias"), QStringLiteral("FechaCopias"), fichero), QStringLiteral("01/01/2000"));
}

void TstFrmAsisCopias::escape()
{
    FrmAsisCopias f;
    f.show();
    // Escape closes the wizard, so it is no longer visible.
    QTest::keyClick(&f, Qt::Key_Escape);
    QVERIFY(!f.isVisible());
}

void TstFrmAsisCopias::ventanaDeDebajo()
{
    // The launcher below is blocked while the wizard is open and usable again once it closes.
    QWidget lanzador;
    lanzador.setObjectName(QStringLiteral("FrmBase"));
    // A form registered under this object name acts as the launcher. Only building the wizard is
    // needed to disable it, and destroying the wizard at the end of the block enables it again.
    bv::registerForm(&lanzador);
    {
        FrmAsisCopias f;
        QVERIFY(!lanzador.isEnabled());
    }
    QVERIFY(lanzador.isEnabled());
}

QTEST_MAIN(TstFrmAsisCopias)
#include "tst_frmasiscopias.moc"
