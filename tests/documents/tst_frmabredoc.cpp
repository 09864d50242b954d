// The launcher dialog "Selección Apartado" and the command line it builds.
#include "documentostestdb.h"
#include "rutasprueba.h"

#include "dialogs.h"
#include "felegir.h"
#include "frmabredoc.h"
#include "process.h"
#include "standinrecord.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Each slot builds its own DocumentosTestDb and FrmAbreDoc, sets the DocState fields it needs, and
// then checks the dialog or what the parameter functions leave in DocState.
class TstFrmAbreDoc : public QObject
{
    Q_OBJECT

private slots:
    void cargaYAceptar()
    {
        DocumentosTestDb db;
        // With letter G and both the BvFac and BvCon folders present, the combo is expected to
        // list invoicing first and accounting second.
        db.letra("G");
        QDir(db.instalacion).mkdir("BvFac");
        QDir(db.instalacion).mkdir("BvCon");
        // TxtNif shows the client NIF on load. The company NIF stays as NifEmpresaElegida until a
        // valid company code is entered.
        DocState.NifCliente = "C01";
        DocState.NifEmpresa = "F01";
        bv::ScriptedDialogs dlg;
        FrmAbreDoc f;
        QCOMPARE(f.windowTitle(), QString("Selección Apartado"));
        QCOMPARE(f.Lbltit->text(), QString("Selección apartado"));
        QStringList items;
        for (int i = 0; i < f.CmbApli->count(); ++i)
            items << f.CmbApli->itemText(i);
        QCOMPARE(items, QStringList({"F - Facturación", "C - Contabilidad"}));
        QCOMPARE(f.TxtNif->text(), QString("C01"));
        // isVisibleTo is used because the form is not shown yet. The regime box is hidden for
        // letter G and shown for letter N.
        QVERIFY(!f.txtRegimen->isVisibleTo(&f));
        f.show();
        // A code that does not exist: no message, the box keeps it, the focus goes on.
        f.TxtEmp->setText("9");
        f.TxtEmp->setFocus();
        QTest::keyClick(f.TxtEmp, Qt::Key_Return);
        QVERIFY(dlg.texts().isEmpty());
        QCOMPARE(f.TxtEmp->text(), QString("9"));
        QCOMPARE(f.NifEmpresaElegida, QString("F01"));
        // QTRY_VERIFY keeps processing events until the focus reaches TxtNif or the wait runs out.
        QTRY_VERIFY(f.TxtNif->hasFocus());
        // An existing one (the invoicing name from its own column).
        f.TxtEmp->setText("2");
        // Calling TxtEmp_Intro runs the same lookup as pressing Return, without a key event.
        f.TxtEmp_Intro();
        QCOMPARE(f.NifEmpresaElegida, QString("F02"));
        QCOMPARE(f.TxtEmp->property("Tag").toString(), QString("Facturas Dos SL"));
        f.TxtNif->setText("C02");
        f.Cmdaceptar->click();
        QVERIFY(f.Aceptar);
        QCOMPARE(DocState.NifEmpresa, QString("F02"));
        QCOMPARE(DocState.NifCliente, QString("C02"));
        QVERIFY(DocState.SoloGenerales);
        // The private folder is built as datos/VuDav/<company NIF>/Privado/<client NIF>, here with
        // F02 and C02.
        QCOMPARE(DocState.CarpetaPrivada, db.datos + "/VuDav/F02/Privado/C02");
    }

    void denegadaYNomina()
    {
        DocumentosTestDb db;
        db.letra("N");
        // User 002 has no access to company 007, so the lookup reports it by code and empties the
        // box.
        DocState.CodUsu = "002";
        bv::ScriptedDialogs dlg;
        FrmAbreDoc f;
        QCOMPARE(f.CmbApli->count(), 1);  // the program's own letter
        QVERIFY(f.txtRegimen->isVisibleTo(&f));
        f.show();
        f.txtRegimen->setText("A");
        f.TxtEmp->setText("007");
        f.TxtEmp_Intro();
        QCOMPARE(dlg.texts(), QStringList{"No tiene acceso a la empresa: 007"});
        QVERIFY(f.TxtEmp->text().isEmpty());
        // Salir leaves everything as it was.
        f.Cmdsal->click();
        QVERIFY(!f.Aceptar);
    }

    void lineaDeOrdenes()
    {
        DocumentosTestDb db;
        DocState.CodUsu = "004";
        // Worked: a ';' inside a value becomes ',' ("C;01" gives "C,01"), "facturación" gives F, "
        // 12 " and " 3 " are trimmed, true gives S, and the user code 004 ends the line after the
        // installation's datos path.
        const QString linea = ParametrosGestionDoc("C;01", "Cliente; Uno", "facturación", "F01", "Empresa", 5,
                                                   " 12 ", " 3 ", "2024", true);
        QCOMPARE(linea, db.instalacion + "\\datos;C,01;Cliente, Uno;F;F01;Empresa;5;12;3;2024;S;004");
        // It reads back as it was meant.
        resetDocState();
        LeerParametros(linea);
        QCOMPARE(DocState.NifCliente, QString("C,01"));
        QCOMPARE(DocState.LetraAplicacion, QString("F"));
        QCOMPARE(DocState.CodEmpresa, QString("12"));
        QCOMPARE(DocState.Ejercicio, QString("2024"));
        QVERIFY(DocState.SoloGenerales);
        QCOMPARE(DocState.CodUsu, QString("004"));
        QCOMPARE(DocState.RutaDatos, db.instalacion + "\\datos");
    }

    void lanzar()
    {
        DocumentosTestDb db;
        bv::ScriptedDialogs dlg;
        // With no vudav program in the installation, the launch fails and the missing-program
        // message is shown.
        QVERIFY(!LanzaGestionDoc("x;y"));
        QCOMPARE(dlg.texts(), QStringList{"No tiene la aplicación de gestión de documentos.\nPóngase en contacto con su distribuidor. "});
        // The standinProgram copy, saved as vudav, writes the line it receives to the file named
        // by BV_STANDIN_OUT.
        QFile::copy(bv::test::standinProgram(), db.instalacion + "/vudav");
        const QString registro = db.tmp.path() + "/vudav.txt";
        qputenv("BV_STANDIN_OUT", registro.toUtf8());
        // A name with blanks checks that the whole line reaches the program as one argument.
        const QString linea = ParametrosGestionDoc("", "Nombre con blancos", "G", "", "", 5, "0", "0", "2011", false);
        QVERIFY(LanzaGestionDoc(linea));
        // QTRY_COMPARE waits for the started process to write its record.
        QTRY_COMPARE(bv::test::recordedLine(registro), linea);
    }
};

QTEST_MAIN(TstFrmAbreDoc)
#include "tst_frmabredoc.moc"
