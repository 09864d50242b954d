// Application, company and client selection on a fixture instance: every statement of each
// letter runs and returns its rows, the access decision table, and the company entry and
// client tab driven as the browser window drives them.
#include "documentostestdb.h"

#include "carpetas.h"
#include "comunges.h"
#include "controles.h"
#include "dialogs.h"
#include "enlacesdoc.h"
#include "frmdocumentos.h"
#include "felegir.h"
#include "rejilla.h"
#include "seleccion.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

namespace {

FElegir *pickerAbierto()
{
    // The first visible FElegir among the top-level windows is returned; hidden ones are skipped,
    // and nullptr means no picker is up.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<FElegir *>(w); f && f->isVisible())
            return f;
    return nullptr;
}

// Once the picker is up: records its rows ("col0|col1"), then chooses the row whose first
// column is `elegir` (or closes it when empty).
void responderPicker(QStringList *listadas, QString *cabecera, const QString &elegir)
{
    // responderPicker is called before the call that opens the picker. The tests read cabecera
    // right after that call returns, so the timer fires while the picker is up inside it.
    QTimer::singleShot(80, [=] {
        FElegir *f = pickerAbierto();
        // If no picker is up when the timer fires, nothing is recorded. The test then finds
        // cabecera and listadas as they were.
        if (!f)
            return;
        *cabecera = f->Cabecera;
        int fila = -1;
        // Every row is recorded, even after a match, so listadas holds the whole list. If several
        // rows match, the last one is chosen.
        for (int r = 0; r < f->Datpri->recordCount(); ++r) {
            // The value is trimmed, so a code with blanks around it still compares equal to
            // elegir.
            const QString v0 = SinNulo(f->Datpri->value(r, 0)).trimmed();
            *listadas << v0 + "|" + SinNulo(f->Datpri->value(r, 1)).trimmed();
            if (v0 == elegir)
                fila = r;
        }
        // An empty elegir matches no row (or no row matches), and the picker is closed with its
        // own button instead of choosing.
        if (fila < 0) {
            f->Cmdcerrar->click();
            return;
        }
        // The row is selected and Return is pressed on the grid, as a user would, so the picker's
        // own accept path runs.
        f->Dbgpri->setCurrentIndex(f->Datpri->index(fila, 0));
        QTest::keyClick(f->Dbgpri, Qt::Key_Return);
    });
}

// The browser bar's controls, as the window has them.
struct Barra
{
    // Every control is a child of form, whose objectName "frmDocumentos" matches the browser
    // window. Children report isVisible() only once form is shown.
    QWidget form;
    QComboBox CmbApli{&form};
    QLabel LblRegimen{&form};
    QLineEdit txtRegimen{&form};
    QLineEdit TxtEmp{&form};
    QLabel LblTitemp{&form}, LblEmp{&form}, Lbldes{&form};
    QWidget PicCli{&form};
    QLabel lblCli{&form};
    QLineEdit txtNifCli{&form};
    QString nifElegida;
    // vistas records the flag of each view callback, botonCliente counts the client-button
    // callback, and marcado counts the third callback.
    QList<bool> vistas;
    int botonCliente = 0, marcado = 0;
    ControlesSeleccion c;

    Barra()
    {
        form.setObjectName("frmDocumentos");
        // Each item starts with its letter, which is how aplicacion finds it with MatchStartsWith.
        CmbApli.addItems({"O - Módulos/Est. Dir", "F - Facturación", "N - Nóminas y SS", "R - Renta",
                          "C - Contabilidad"});
        txtRegimen.setText("G");
        // ControlesSeleccion holds pointers to this Barra's own members, and its three callbacks
        // capture this. It is valid only while this instance exists in place.
        c = {&form, &CmbApli, &LblRegimen, &txtRegimen, &TxtEmp, &LblTitemp, &LblEmp, &Lbldes, &PicCli,
             &lblCli, &txtNifCli, &nifElegida,
             [this](bool general) { vistas << general; }, [this] { ++botonCliente; },
             [this] { ++marcado; }};
        form.show();
    }
    void aplicacion(const QString &letra)
    {
        // The item is found by its leading letter, for example "N" finds "N - Nóminas y SS". Then
        // the combo's click handler runs, as it does in the window.
        CmbApli.setCurrentIndex(CmbApli.findText(letra, Qt::MatchStartsWith));
        CmbApli_Click(c);
    }
};

} // namespace

// The tests share one fixture database that none of them changes permanently. init resets the
// clock and the fixture before each test, so a fixed date or letter does not carry over.
class TstSeleccion : public QObject
{
    Q_OBJECT

    std::unique_ptr<DocumentosTestDb> m_db;  // one instance for every test: none changes its rows

private slots:
    void initTestCase() { m_db = std::make_unique<DocumentosTestDb>(); }
    void cleanupTestCase() { m_db.reset(); }
    void init()
    {
        // nombreYDireccion fixes the clock, and this reset keeps that date from leaking into later
        // tests.
        bv::Clock::reset();
        m_db->reiniciar();
    }

    void nombreYDireccion()
    {
        QCOMPARE(CamNomDir("EmpNom", "", "N"),
                 QString("(direccio.dir_ape1 + ' ' + direccio.dir_ape2 + ' ' + direccio.dir_nom) As EmpNom"));
        // An empty alias leaves out " As ...", and the prefix "d" replaces the default table name
        // "direccio".
        QCOMPARE(CamNomDir("", "d", "C"), QString("(d.dir_ape1 + ' ' + d.dir_ape2 + ' ' + d.dir_nom)"));
        // With the year fixed to 2031, AnoCorto gives "31", which names the payroll database
        // Nomina31 in the join below.
        bv::Clock::setFixed(QDateTime(QDate(2031, 5, 1), QTime(9, 0)));
        QCOMPARE(AnoCorto(), QString("31"));
        QCOMPARE(DameInnerDireccio("E", "", "N"),
                 QString("Inner join brivane.dbo.direccio direccio on Nomina31.dbo.empresas.empcif = direccio.dir_nif "
                         "AND Nomina31.dbo.empresas.ndir = direccio.dir_ndir "));
        // Letter "O" joins the contabilidad tables (empreconta, dircon) instead of the payroll
        // ones.
        QCOMPARE(DameInnerDireccio("E", "", "O"),
                 QString("Inner join empreconta.dbo.dircon dircon on empreconta.dbo.empconta.emp_cif = dircon.dir_nif "
                         "AND empreconta.dbo.empconta.ndir = dircon.dir_ndir "));
        QVERIFY(SqlEmpresas("N", "G", "001", "").contains("Nomina31.dbo.empresas"));
        // Year 2009 gives "09", so the short year keeps its leading zero.
        bv::Clock::setFixed(QDateTime(QDate(2009, 5, 1), QTime(9, 0)));
        QCOMPARE(AnoCorto(), QString("09"));
        // Each of these joins ends with a blank, so it can be followed by the next clause.
        for (const char *tipo : {"D", "R", "X"})
            QVERIFY(DameInnerDireccio(tipo, "", "C").endsWith(" "));
    }

    // CodigoNumerico returns the trimmed digits, or an empty string when any non-digit is present.
    // NormalizarCodigo pads payroll codes to three digits ("7" gives "007", but "0" stays "0"). It
    // strips leading zeros for F, C and O ("0003" gives "3"), leaves R as typed, and returns
    // non-numeric text unchanged.
    void codigos_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("letra");
        QTest::addColumn<QString>("numerico");
        QTest::addColumn<QString>("normal");
        QTest::newRow("nómina 7") << "7" << "N" << "7" << "007";
        QTest::newRow("nómina 0") << "0" << "N" << "0" << "0";
        QTest::newRow("facturación 007") << "007" << "F" << "007" << "7";
        QTest::newRow("contabilidad 12") << " 12 " << "C" << "12" << "12";
        QTest::newRow("módulos 0003") << "0003" << "O" << "0003" << "3";
        QTest::newRow("renta 007") << "007" << "R" << "007" << "007";
        // Text that is not a number gets no numeric form. entradaDeEmpresa shows that such a code
        // reports "No existe la empresa".
        QTest::newRow("texto") << "1 OR 1=1" << "F" << "" << "1 OR 1=1";
        QTest::newRow("comilla") << "7'" << "N" << "" << "7'";
        QTest::newRow("vacío") << "" << "C" << "" << "";
    }
    void codigos()
    {
        QFETCH(QString, codigo);
        QFETCH(QString, letra);
        QFETCH(QString, numerico);
        QFETCH(QString, normal);
        QCOMPARE(CodigoNumerico(codigo), numerico);
        QCOMPARE(NormalizarCodigo(codigo, letra), normal);
    }

    // Each letter's company list and lookup, as user 002 (the denied companies are listed too).
    void empresasPorLetra_data()
    {
        // Each picker row is "code|name|" followed by the two permission columns. The lookup query
        // with a code returns at most the one company, as "name|nif".
        QTest::addColumn<QString>("letra");
        QTest::addColumn<QString>("regimen");
        QTest::addColumn<bool>("abreDoc");
        QTest::addColumn<QStringList>("lista");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("encontrada");  // name|nif, empty: none
        // The code "7" finds company 007 because payroll codes are padded before the lookup.
        QTest::newRow("N") << "N" << "G" << false << QStringList{"007|NOMINAS SIETE|B07|"} << "7"
                           << "NOMINAS SIETE|B07";
        QTest::newRow("N agrario") << "N" << "A" << false << QStringList{"008|NOMINAS OCHO|B08|"} << "008"
                                   << "NOMINAS OCHO|B08";
        // Under régimen A, only 008 is listed. Company 007 is of régimen G, so "7" finds nothing.
        QTest::newRow("N otro régimen") << "N" << "A" << false << QStringList{"008|NOMINAS OCHO|B08|"} << "7" << "";
        // "007" becomes "7" for F, and there is no company 7, so nothing is found.
        QTest::newRow("F") << "F" << "G" << false << QStringList{"1|FACTURAS UNO|0|1", "2|FACTURAS DOS|1|0"}
                           << "007" << "";
        QTest::newRow("F 2") << "F" << "G" << false << QStringList{"1|FACTURAS UNO|0|1", "2|FACTURAS DOS|1|0"}
                             << "2" << "FACTURAS DOS|F02";
        // With abreDoc the names come back as "Facturas Uno SL" instead of "FACTURAS UNO". The NIF
        // stays F01.
        QTest::newRow("F lanzador") << "F" << "G" << true << QStringList{"1|Facturas Uno SL|0|1", "2|Facturas Dos SL|1|0"}
                                    << "1" << "Facturas Uno SL|F01";
        QTest::newRow("C") << "C" << "G" << false << QStringList{"1|CONTA UNO||", "2|CONTA DOS|1|0"} << "2"
                           << "CONTA DOS|B02";
        QTest::newRow("O") << "O" << "G" << false << QStringList{"3|MODULOS TRES|1|0"} << "3" << "MODULOS TRES|B03";
        // Letter R lists no companies and finds none.
        QTest::newRow("R") << "R" << "G" << false << QStringList{} << "1" << "";
    }
    void empresasPorLetra()
    {
        QFETCH(QString, letra);
        QFETCH(QString, regimen);
        QFETCH(bool, abreDoc);
        QFETCH(QStringList, lista);
        QFETCH(QString, codigo);
        QFETCH(QString, encontrada);
        DocumentosTestDb &db = *m_db;
        // Company "3" is used for O because it is the only company listed for that letter. Every
        // other letter uses "1".
        db.letra(letra, letra == "O" ? "3" : "1");
        // The picker's columns: code, name, then the permission columns (payroll: nif, deneg).
        QStringList filas = DocumentosTestDb::filas(SqlEmpresas(letra, regimen, "002", "", abreDoc),
                                                    CadenaEmpresas(letra));
        QCOMPARE(filas, lista);
        Recordset rs;
        // Only the first row is read, so a forward-only cursor is enough. The query runs on the
        // same connection, CadenaEmpresas(letra), as the list.
        AbrirConsulta(rs, SqlEmpresas(letra, regimen, "002", codigo, abreDoc), adOpenForwardOnly,
                      CadenaEmpresas(letra));
        const QString hallada = rs.EOF_() ? QString()
                                          : SinNulo(rs.value("nombre")).trimmed() + "|" + SinNulo(rs.value("nif"));
        // The recordset is closed before the comparison, because a failing QCOMPARE returns from
        // the test at once.
        CerrarConsulta(rs);
        QCOMPARE(hallada, encontrada);
    }

    void clientesPorLetra_data()
    {
        QTest::addColumn<QString>("letra");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QStringList>("clientes");
        QTest::newRow("N trabajadores de 007") << "N" << "007" << QStringList{"11111111H|GARCIA LOPEZ ANA"};
        QTest::newRow("F clientes") << "F" << "1" << QStringList{"C01|CLIENTE PRIMERO", "C02|CLIENTE SEGUNDO"};
        QTest::newRow("C cuentas") << "C" << "1" << QStringList{"M2|PROVEEDOR B", "M1|CLIENTE A"};
        QTest::newRow("O cuentas") << "O" << "3" << QStringList{"M5|ACREEDOR C"};
    }
    void clientesPorLetra()
    {
        QFETCH(QString, letra);
        QFETCH(QString, codigo);
        QFETCH(QStringList, clientes);
        DocumentosTestDb &db = *m_db;
        db.letra(letra, codigo);
        // The clients are read on the main connection, as db.letra left it for this letter and
        // company.
        QStringList filas = DocumentosTestDb::filas(SqlClientes(letra, "G", codigo), DocState.CadenaPrincipal);
        // Both lists are sorted, because the query's order is not part of the check (the C row
        // gives M2 before M1).
        filas.sort();
        clientes.sort();
        QCOMPARE(filas, clientes);
    }

    // Who may open which company.
    void acceso_data()
    {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("letra");
        QTest::addColumn<QString>("empresa");
        QTest::addColumn<QString>("regimen");
        QTest::addColumn<bool>("permitido");
        // User 001 may open even the companies that are denied to 002, and user 003 has no
        // denials. For 002, the denials are per letter and company, and for N also per régimen:
        // 007 is denied under A but allowed under G.
        QTest::newRow("administrador") << "001" << "C" << "2" << "G" << true;
        QTest::newRow("denegada C") << "002" << "C" << "2" << "G" << false;
        QTest::newRow("otra C") << "002" << "C" << "1" << "G" << true;
        QTest::newRow("denegada F") << "002" << "F" << "2" << "G" << false;
        QTest::newRow("sólo lectura F") << "002" << "F" << "1" << "G" << true;
        QTest::newRow("denegada O") << "002" << "O" << "3" << "G" << false;
        QTest::newRow("N régimen denegado") << "002" << "N" << "007" << "A" << false;
        QTest::newRow("N otro régimen") << "002" << "N" << "007" << "G" << true;
        // Letter R has no permission check here, so company 2 is allowed.
        QTest::newRow("otra letra") << "002" << "R" << "2" << "G" << true;
        QTest::newRow("otro usuario") << "003" << "C" << "2" << "G" << true;
        // Quotes in the user or company code are taken as literal text. That text matches no
        // denial, so access is allowed.
        QTest::newRow("comilla") << "0'2" << "C" << "2' OR '1'='1" << "G" << true;
    }
    void acceso()
    {
        QFETCH(QString, usuario);
        QFETCH(QString, letra);
        QFETCH(QString, empresa);
        QFETCH(QString, regimen);
        QFETCH(bool, permitido);
        DocumentosTestDb &db = *m_db;
        // Whatever the letter the program started with, the permissions of the main database count.
        for (const char *inicio : {"G", "F", "C", "N"}) {
            db.letra(inicio, "1");
            DocState.CodUsu = usuario;
            // The dialogs object is created on each pass, so its messages count only the current
            // call to TieneAcceso.
            bv::ScriptedDialogs dlg;
            QCOMPARE(TieneAcceso(empresa, letra, regimen), permitido);
            // A denial shows exactly one message naming the company, and a grant shows none.
            QCOMPARE(dlg.messages.size(), permitido ? 0 : 1);
            if (!permitido)
                QCOMPARE(dlg.messages[0].prompt, "No tiene acceso a la empresa: " + empresa);
        }
    }

    void entradaDeEmpresa()
    {
        DocumentosTestDb &db = *m_db;
        db.letra("G");
        Barra b;
        bv::ScriptedDialogs dlg;
        // Payroll, typed without zeros: found, shown padded; folders for its NIF.
        b.aplicacion("N");
        QVERIFY(b.txtRegimen.isVisible());
        QCOMPARE(b.lblCli.text(), QString("Operario"));
        QCOMPARE(b.vistas, QList<bool>{true});
        // "7" is padded to "007" for payroll, found, and written back into the box.
        b.TxtEmp.setText("7");
        TxtEmp_Intro(b.c);
        QVERIFY(dlg.texts().isEmpty());
        QCOMPARE(b.TxtEmp.text(), QString("007"));
        QCOMPARE(b.LblEmp.text().trimmed(), QString("NOMINAS SIETE"));
        QVERIFY(b.PicCli.isVisible() && b.LblTitemp.isVisible());
        QCOMPARE(b.Lbldes.text(), QString("Documentación de la empresa. "));
        // Once a company is found, the view callback gets false, and the client picture and
        // company title become visible.
        QCOMPARE(b.vistas.last(), false);
        QCOMPARE(DocState.NifEmpresa, QString("B07"));
        QVERIFY(DocState.NifCliente.isEmpty());
        QVERIFY(!DocState.SoloGenerales);
        // The private folder is the company's NIF folder under VuDav, with the NIF repeated below
        // it.
        QCOMPARE(DocState.CarpetaPrivada, db.datos + "/VuDav/B07/B07");

        // Another application keeps the code; the next Enter looks it up there.
        b.aplicacion("F");
        QVERIFY(!b.txtRegimen.isVisible());
        QCOMPARE(b.lblCli.text(), QString("Cliente"));
        QVERIFY(!b.PicCli.isVisible());
        QCOMPARE(b.TxtEmp.text(), QString("007"));
        // Under F, "007" becomes "7", which does not exist. The message is shown and the box is
        // emptied.
        TxtEmp_Intro(b.c);
        QCOMPARE(dlg.texts(), QStringList{"No existe la empresa"});
        QVERIFY(b.TxtEmp.text().isEmpty());
        // The last company found stays the session's company; no client.
        QCOMPARE(DocState.NifEmpresa, QString("B07"));
        QCOMPARE(b.vistas.last(), true);

        // Denied company for user 002: message, box emptied, no session change.
        DocState.CodUsu = "002";
        dlg.clear();
        b.aplicacion("C");
        QCOMPARE(b.lblCli.text(), QString("Cli\\Prov"));
        // For C, "0002" is stripped to "2", and the message names the stripped code.
        b.TxtEmp.setText("0002");
        TxtEmp_Intro(b.c);
        QCOMPARE(dlg.texts(), QStringList{"No tiene acceso a la empresa: 2"});
        QVERIFY(b.TxtEmp.text().isEmpty());
        QCOMPARE(DocState.NifEmpresa, QString("B07"));

        // A code that is no number is no company, and reaches no statement.
        dlg.clear();
        b.TxtEmp.setText("1;DROP");
        TxtEmp_Intro(b.c);
        QCOMPARE(dlg.texts(), QStringList{"No existe la empresa"});
    }

    void pickerDeEmpresasYClientes()
    {
        DocumentosTestDb &db = *m_db;
        db.letra("G");
        Barra b;
        bv::ScriptedDialogs dlg;
        b.aplicacion("F");
        QStringList listadas;
        QString cabecera;
        // The answer is armed first. For F, the code "0" makes TxtEmp_Intro open the company
        // picker instead of looking up a company.
        responderPicker(&listadas, &cabecera, "1");
        b.TxtEmp.setText("0");
        TxtEmp_Intro(b.c);
        QCOMPARE(cabecera, QString("Selección de Empresas"));
        // Only the first two columns, code and name, are recorded from each picker row.
        QCOMPARE(listadas, QStringList({"1|FACTURAS UNO", "2|FACTURAS DOS"}));
        QCOMPARE(b.TxtEmp.text(), QString("1"));
        QCOMPARE(b.LblEmp.text().trimmed(), QString("FACTURAS UNO"));
        QCOMPARE(DocState.NifEmpresa, QString("F01"));

        // The client tab without a client runs the client button; the picker fills txtNifCli.
        lblCli_Click(b.c);
        QCOMPARE(b.botonCliente, 1);
        listadas.clear();
        responderPicker(&listadas, &cabecera, "C02");
        // The test calls ElegirCliente itself, as the client button would; botonCliente only
        // counts that the callback ran.
        ElegirCliente(b.c);
        QCOMPARE(cabecera, QString("Selección de cliente"));
        QCOMPARE(listadas.size(), 2);
        QCOMPARE(b.txtNifCli.text(), QString("C02"));
        // The client's name is kept in the Tag property of txtNifCli, next to the NIF held as its
        // text.
        QCOMPARE(b.txtNifCli.property("Tag").toString().trimmed(), QString("CLIENTE SEGUNDO"));
        // With a client chosen, the tab click calls the marking callback and makes that client the
        // session's client, while the company stays the same.
        lblCli_Click(b.c);
        QCOMPARE(b.marcado, 1);
        QCOMPARE(DocState.NifCliente, QString("C02"));
        QCOMPARE(DocState.NifEmpresa, QString("F01"));
        QVERIFY(b.Lbldes.text().startsWith("Documentos del Nif: C02 CLIENTE SEGUNDO"));
        // The public folder is per client NIF under VuDav, and the private one lies under the
        // company's folder in Privado.
        QCOMPARE(DocState.CarpetaPublica, db.datos + "/VuDav/C02");
        QCOMPARE(DocState.CarpetaPrivada, db.datos + "/VuDav/F01/Privado/C02");

        // Closing the company picker empties the code and stops with the focus there.
        listadas.clear();
        // An empty choice makes the picker close itself.
        responderPicker(&listadas, &cabecera, "");
        b.TxtEmp.clear();
        TxtEmp_Intro(b.c);
        QVERIFY(b.TxtEmp.text().isEmpty());
        QVERIFY(dlg.texts().isEmpty());
        // Entering the company again, even with no company chosen, leaves no client in the
        // session.
        QVERIFY(DocState.NifCliente.isEmpty());
    }

    // A company or client whose NIF cannot name a folder, chosen in the browser window: the
    // window keeps showing what it showed, and its header, tab, folder label and the folder
    // documents are imported into (CarpetaActual) agree with DocState's folders.
    void nifRechazadoEnLaVentana()
    {
        DocumentosTestDb &db = *m_db;
        db.letra("F", "1");
        // The NIFs "../x" and "F/9" contain "/", so neither can name a folder. The client rows
        // point at "../x", and company 9 has the NIF "F/9".
        db.ejecutar("EmpreConta", "INSERT INTO dircon (dir_nif, dir_ndir, dir_ape1, dir_ape2, dir_nom) "
                                  "VALUES ('../x', 0, 'HOSTIL', '', ''), ('F/9', 0, 'EMPRESA', 'HOSTIL', '')");
        db.ejecutar("BvEmp1", "INSERT INTO clientes (cli_cod, cli_nif, cli_ndircli) VALUES (9, '../x', 0)");
        db.ejecutar("Empresas", "INSERT INTO empresas (emp_cod, emp_nom, emp_cif, emp_ndir) VALUES (9, 'Hostil', 'F/9', 0)");
        // The fixture is shared by every test, so the inserted rows are deleted in a destructor.
        // This removes them even when a QCOMPARE returns early.
        struct Quitar
        {
            DocumentosTestDb &db;
            ~Quitar()
            {
                db.ejecutar("EmpreConta", "DELETE FROM dircon WHERE dir_nif IN ('../x', 'F/9')");
                db.ejecutar("BvEmp1", "DELETE FROM clientes WHERE cli_cod = 9");
                db.ejecutar("Empresas", "DELETE FROM empresas WHERE emp_cod = 9");
            }
        } quitar{db};
        // The session is set to company 1 (F01) before PrepararCarpetas, so the window opens on
        // that company's folders.
        DocState.NifEmpresa = "F01";
        DocState.NomEmpresa = "FACTURAS UNO";
        DocState.CodEmpresa = "1";
        QVERIFY(PrepararCarpetas());
        bv::documentos::instalarEnlaces();
        bv::ScriptedDialogs dlg;
        frmDocumentos w;
        w.show();
        const QString empresa = db.datos + "/VuDav/F01";
        // These checks confirm that the two tree roots, the active tree "P", tab 0, the import
        // folder and the folder label all agree with DocState's public and private folders.
        auto coherente = [&](const QString &publica, const QString &privada, const QString &cabecera) {
            QCOMPARE(DocState.CarpetaPublica, publica);
            QCOMPARE(DocState.CarpetaPrivada, privada);
            QCOMPARE(bv::docs::claveNodo(w.Tree->topLevelItem(0)), publica);
            QCOMPARE(bv::docs::claveNodo(w.Treex->topLevelItem(0)), privada);
            QCOMPARE(w.ArbolActivo, QString("P"));
            QCOMPARE(w.SSTab->currentIndex(), 0);
            QCOMPARE(w.CarpetaActual, publica);  // where an import lands
            QCOMPARE(w.LblCarpeta->text(), publica);
            QCOMPARE(w.Lbldes->text(), cabecera);
        };
        coherente(empresa, empresa + "/F01", "Documentación de la empresa. ");

        // The client picker gives a NIF that cannot name a folder.
        QStringList listadas;
        QString titulo;
        responderPicker(&listadas, &titulo, "../x");
        w.CmdCli_Click();
        // The refused NIF is quoted in the message, and the session and client box stay empty.
        QCOMPARE(dlg.texts(), QStringList{"El NIF del cliente (\"../x\") no puede dar nombre a una carpeta de "
                                          "documentos."});
        QVERIFY(DocState.NifCliente.isEmpty());
        QVERIFY(w.txtNifCli->text().isEmpty());
        coherente(empresa, empresa + "/F01", "Documentación de la empresa. ");

        // A sound client, then the same refused NIF typed over it through the client tab.
        dlg.clear();
        responderPicker(&listadas, &titulo, "C01");
        w.CmdCli_Click();
        QVERIFY(dlg.texts().isEmpty());
        // The header is kept so that the refusals below can be checked to leave it exactly as it
        // was.
        const QString cabeceraC01 = w.Lbldes->text();
        QVERIFY(cabeceraC01.startsWith("Documentos del Nif: C01"));
        coherente(db.datos + "/VuDav/C01", empresa + "/Privado/C01", cabeceraC01);
        w.txtNifCli->setText("../x");
        w.txtNifCli->setTag("HOSTIL");
        // Typing a refused NIF over a chosen client restores the previous client's NIF and name in
        // the box. The session keeps C01.
        bv::docs::enlacesDocumentos().lblCli_Click(w);
        QCOMPARE(dlg.texts().size(), 1);
        QCOMPARE(DocState.NifCliente, QString("C01"));
        QCOMPARE(w.txtNifCli->text(), QString("C01"));
        QCOMPARE(w.txtNifCli->tag().trimmed(), QString("CLIENTE PRIMERO"));
        coherente(db.datos + "/VuDav/C01", empresa + "/Privado/C01", cabeceraC01);

        // A company whose NIF cannot name a folder: the code box goes back to the company shown.
        dlg.clear();
        w.TxtEmp->setText("9");
        // Company 9 is found, but its NIF "F/9" is refused. The code box returns to "1", and the
        // chosen company stays F01.
        w.lblAptdo_Click();
        QCOMPARE(dlg.texts(), QStringList{"El NIF de la empresa (\"F/9\") no puede dar nombre a una carpeta de "
                                          "documentos."});
        QCOMPARE(w.TxtEmp->text(), QString("1"));
        QCOMPARE(w.NifEmpresaElegida, QString("F01"));
        QCOMPARE(w.LblEmp->text().trimmed(), QString("FACTURAS UNO"));
        coherente(db.datos + "/VuDav/C01", empresa + "/Privado/C01", cabeceraC01);
        // Resolved under VuDav, "../x" would give datos/x and "F/9" would give VuDav/F. Neither
        // folder may exist.
        QVERIFY(!QFileInfo::exists(db.datos + "/x"));
        QVERIFY(!QFileInfo::exists(db.datos + "/VuDav/F"));
    }

    void miraP()
    {
        DocumentosTestDb &db = *m_db;
        // MiraP(2) becomes true only once a folder named "bvfac" exists in the install folder.
        QVERIFY(!MiraP(2));
        QDir(db.instalacion).mkdir("bvfac");
        QVERIFY(MiraP(2));
        QVERIFY(!MiraP(5));
        // A plain file with the folder's name does not count. MiraP(5) becomes true only after the
        // "BvCon" folder is made.
        QFile programa(db.instalacion + "/BVCON");  // a file of the folder's name is no program
        QVERIFY(programa.open(QIODevice::WriteOnly));
        programa.close();
        QVERIFY(!MiraP(5));
        QDir(db.instalacion).mkdir("BvCon");
        QVERIFY(MiraP(5));
        QVERIFY(MiraP(0));
    }
};

QTEST_MAIN(TstSeleccion)
#include "tst_seleccion.moc"
