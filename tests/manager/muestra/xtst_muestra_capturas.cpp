// Screenshots of the sample installation on a real X display: the copy wizard listing the
// sample's companies, the restore wizard listing a copy made on it and the files in it, and
// the backup tool's run on the sample's server followed by the restore tool listing what it
// wrote in the backup folder of the sample's settings.

#include "ajustescopias.h"
#include "capturas.h"
#include "carpetacopias.h"
#include "controles.h"
#include "copiasasistente.h"
#include "dialogs.h"
#include "frmasiscopias.h"
#include "frmasisrec.h"
#include "frmcopiassql.h"
#include "frmrecuperasql.h"
#include "herramienta.h"
#include "marcoherramienta.h"
#include "primerarranque.h"

#include "muestratestdb.h"

#include <QComboBox>
#include <QTreeWidget>
#include <QtTest>

using namespace bv::sqltools;

// Both slots share one sample installation, whose shipped databases initTestCase attaches once;
// when a check fails, its message shows the texts the scripted dialogs collected.
class XtstMuestraCapturas : public QObject
{
    Q_OBJECT
    std::unique_ptr<MuestraTestDb> m_db;
    std::unique_ptr<bv::ScriptedDialogs> m_dialogs;

    // Waits until the window is exposed, then 200 ms more so it has painted before the picture is
    // saved under the given name; a failed check here returns from this helper only, and the
    // calling slot goes on.
    static void shot(QWidget *w, const QString &name)
    {
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTest::qWait(200);
        QVERIFY(bv::test::saveShot(w, name));
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<MuestraTestDb>();
        QVERIFY2(m_db->ok, qPrintable(m_db->error));
        m_dialogs = std::make_unique<bv::ScriptedDialogs>();
        QVERIFY(AdjuntarBasesDatos(appState().NomServidor));
    }
    void cleanupTestCase()
    {
        m_dialogs.reset();
        m_db.reset();
    }

    void asistentes()
    {
        FrmAsisCopias copias;
        copias.show();
        // Chooses the accounting entry by part of its text, and clicking CmdSig must then fill
        // LstVemp with at least one of the sample's companies.
        copias.CmbApli->setCurrentIndex(copias.CmbApli->findText("Contabilidad", Qt::MatchContains));
        copias.CmdSig->click();
        QVERIFY(copias.LstVemp->topLevelItemCount() > 0);
        shot(&copias, "muestra_hacer_empresas");
        copias.close();

        // An accounting copy of companies 1, 2 and 3 goes into the last backup folder used, so the
        // restore wizard, pointed at that folder, has a copy to list.
        bv::copias::PeticionCopia p;
        p.letra = "C";
        p.ambito = "T";
        p.empresas = QStringList{"1", "2", "3"};
        p.destino = bv::copias::LeerUltimaRuta();
        QVERIFY2(bv::copias::EjecutarCopia(p, {}).correcta, qPrintable(m_dialogs->texts().join('\n')));
        FrmAsisRec rec;
        rec.show();
        rec.Txtdes->setText(p.destino);
        rec.CmdSig->click();
        // Each click on CmdSig must move the wizard one page: page 2 lists the copies, page 3
        // lists the files in the chosen one.
        QCOMPARE(rec.pagina(), 2);
        shot(&rec, "muestra_recuperar_copias");
        rec.CmdSig->click();
        QCOMPARE(rec.pagina(), 3);
        shot(&rec, "muestra_recuperar_ficheros");
        rec.close();
    }

    void herramientas()
    {
        setHerramienta(Herramienta::Copias);
        resetSqlToolState();
        setDesatendido(false);
        // The callback answers false, so the tool's configuration is not shown before it runs.
        setMostrarConfiguracion([] { return false; });
        QVERIFY(IniciarHerramienta(Herramienta::Copias, false));
        QPointer<Frmini1> marco = Frmini1::actual();
        auto *f = qobject_cast<FrmCopiasSQL *>(marco->trabajo());
        QVERIFY(f);
        f->cmdCancelar_Click();
        QVERIFY(f->RealizarCopias());
        shot(marco, "muestra_dazivoreza_hecho");
        marco->close();
        // Waits until the frame is deleted, which QPointer shows by becoming null, before
        // liberarInstancia, so the restore tool starts with no frame left over.
        QTRY_VERIFY(marco.isNull());
        liberarInstancia();

        setHerramienta(Herramienta::Recupera);
        resetSqlToolState();
        QVERIFY(IniciarHerramienta(Herramienta::Recupera, false));
        marco = Frmini1::actual();
        auto *r = qobject_cast<FrmRecuperaSQL *>(marco->trabajo());
        QVERIFY(r);
        r->cmbProg->setCurrentIndex(4);  // accounting
        // Reads the backup folder for the chosen program's letter, where the backup run above
        // wrote its copies.
        r->LeerCarpetaCopias(r->letra());
        QVERIFY2(r->LstVrec->topLevelItemCount() > 0, qPrintable(m_dialogs->texts().join('\n')));
        shot(marco, "muestra_bvrecuperasql");
        marco->close();
        QTRY_VERIFY(marco.isNull());
        liberarInstancia();
        // Puts back an empty configuration callback so nothing after this test gets the false
        // answer.
        setMostrarConfiguracion({});
    }
};

QTEST_MAIN(XtstMuestraCapturas)
#include "xtst_muestra_capturas.moc"
