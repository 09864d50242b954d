// Form binding over a real embedded database: load, clear and save a small form, the
// statement builder, next codes, list search and the table/column pairing.
#include "../db/dbfixture.h"

#include "controles.h"
#include "dialogs.h"
#include "fichas.h"
#include "rejilla.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>

namespace {

// A form with a frame "Marco": nom (letters), saldo (number), alta (date), activo (BvCheck2,
// Tag S), provincia (combo, Tag T), obs (standard text box); and outside the frame a letters
// box bound to "otro".
struct Ficha
{
    QWidget form;
    QGroupBox *marco;
    txtLetras2 *nom;
    txtNum2 *saldo;
    txtFec2 *alta;
    BvCheck2 *activo;
    QComboBox *provincia;
    QLineEdit *obs;
    txtLetras2 *otro;

    Ficha()
    {
        // Every widget is parented to form or marco, so form owns them all. The standard Qt
        // widgets carry DataField and Tag as dynamic properties, while the second-generation
        // controls take DataField as a member.
        form.setObjectName("FrmFicha");
        marco = new QGroupBox(&form);
        marco->setObjectName("Marco");
        nom = new txtLetras2(marco);
        nom->DataField = "nom";
        saldo = new txtNum2(marco);
        saldo->setDecimales(2);
        saldo->DataField = "saldo";
        alta = new txtFec2(marco);
        alta->DataField = "alta";
        activo = new BvCheck2(marco);
        activo->DataField = "activo";
        activo->setTag("S");
        provincia = new QComboBox(marco);
        provincia->addItems({"ALAVA", "MADRID", "VALENCIA"});
        provincia->setProperty("DataField", "provincia");
        provincia->setProperty("Tag", "T");
        obs = new QLineEdit(marco);
        obs->setProperty("DataField", "obs");
        otro = new txtLetras2(&form);
        otro->DataField = "otro";
    }
};

} // namespace

class TstFichas : public QObject
{
    Q_OBJECT

    std::unique_ptr<DbFixture> fx;
    QString cadena;

private slots:
    void init()
    {
        fx = std::make_unique<DbFixture>();
        cadena = DbFixture::create("Pruebas");
        // Table t holds the single row id 7. Its lower-case 's' and 'madrid' must still load as
        // ticked and as the MADRID item.
        EjecutarSql("CREATE TABLE t (id int NOT NULL, nom nvarchar(30) NULL, saldo money NULL, alta datetime NULL, "
                    "activo nvarchar(1) NULL, provincia nvarchar(20) NULL, obs nvarchar(30) NULL, otro nvarchar(10) NULL)",
                    cadena);
        EjecutarSql("INSERT INTO t VALUES (7, 'ZUV', 1234.56, '15/03/2024', 's', 'madrid', NULL, 'fuera')", cadena);
    }

    void loadSaveRoundTrip()
    {
        Ficha f;
        // CargarFicha returns false when the row is found. It loads only the controls inside
        // 'Marco', so otro stays empty even though the row holds 'fuera'.
        QVERIFY(!CargarFicha(&f.form, "Marco", "SELECT * FROM t WHERE id = 7", cadena));
        QCOMPARE(f.nom->text(), QString("ZUV"));
        // The number shows with a decimal comma, the date as dd/mm/yyyy, and obs's NULL as empty
        // text.
        QCOMPARE(f.saldo->text(), QString("1234,56"));
        QCOMPARE(f.alta->text(), QString("15/03/2024"));
        QVERIFY(f.activo->isChecked());
        QCOMPARE(f.provincia->currentText(), QString("MADRID"));
        QCOMPARE(f.obs->text(), QString());
        QCOMPARE(f.otro->text(), QString());  // outside the container

        f.nom->setText("O'Brien");
        f.saldo->setText("99,5");
        f.activo->setChecked(false);
        // Saving 'Marco' with false updates the rows matching 'id = 7'. The quote in O'Brien is
        // doubled, 99,5 is written as 99.5, and the unticked S-tagged box is stored as 'N'. otro,
        // outside the frame, is left alone.
        GrabarFicha(&f.form, "Marco", false, "t", {}, "id = 7", cadena);
        QCOMPARE(DbFixture::rows("SELECT nom, saldo, activo, provincia, otro FROM t", cadena),
                 QStringList({"O'Brien|99.5|N|MADRID|fuera"}));

        // insert with an extra column, over the whole form
        Ficha g;
        g.nom->setText("Nuevo");
        g.otro->setText("x");
        // With true, the form 'FrmFicha' is inserted whole, so otro is included. The extra id = 8
        // of type N is added, and the extra with an empty name is skipped. The untouched saldo is
        // written as 0 and the unticked box as N.
        GrabarFicha(&g.form, "FrmFicha", true, "t", {{"id", "N", 8}, {"", "C", "skipped"}}, QString(), cadena);
        QCOMPARE(DbFixture::rows("SELECT id, nom, saldo, activo, otro FROM t WHERE id = 8", cadena),
                 QStringList({"8|Nuevo|0|N|x"}));
    }

    void missingRow()
    {
        Ficha f;
        f.nom->setText("keep");
        f.nom->ValorDefecto = "DEF";
        // A missing row returns true. With false the controls keep their values; with true they
        // are reset: nom to its default, saldo to 0, and the combo to no selection.
        QVERIFY(CargarFicha(&f.form, "Marco", "SELECT * FROM t WHERE id = 99", cadena, QString(), false));
        QCOMPARE(f.nom->text(), QString("keep"));
        QVERIFY(CargarFicha(&f.form, "Marco", "SELECT * FROM t WHERE id = 99", cadena, QString(), true));
        QCOMPARE(f.nom->text(), QString("DEF"));
        QCOMPARE(f.saldo->text(), QString("0"));
        QCOMPARE(f.provincia->currentIndex(), -1);
    }

    void missingColumnRaises()
    {
        Ficha f;
        f.obs->setProperty("DataField", "nope");
        // A bound column missing from the result throws BvError.
        QVERIFY_THROWS_EXCEPTION(BvError, CargarFicha(&f.form, "Marco", "SELECT * FROM t WHERE id = 7", cadena));
    }

    void clearKeepingValues()
    {
        Ficha f;
        f.nom->ValorDefecto = "DEF";
        f.nom->setText("typed");
        f.activo->setChecked(true);
        f.provincia->setCurrentIndex(1);
        // With these arguments, nom falls back to its default and the combo loses its selection,
        // while the check box keeps its tick. The controls in the frame end disabled, but otro
        // outside stays enabled.
        LimpiarControles(&f.form, "Marco", false, true);
        QCOMPARE(f.nom->text(), QString("DEF"));
        QVERIFY(f.activo->isChecked());
        QCOMPARE(f.provincia->currentIndex(), -1);
        QVERIFY(!f.nom->isEnabled());
        QVERIFY(f.otro->isEnabled());
    }

    void checkValues_data()
    {
        // 'S', 's' and 1 tick the box. 'N', 0, NULL and any other text such as 'si' leave it
        // clear.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("S") << QVariant("S") << true;
        QTest::newRow("s") << QVariant("s") << true;
        QTest::newRow("1") << QVariant(1) << true;
        QTest::newRow("N") << QVariant("N") << false;
        QTest::newRow("0") << QVariant(0) << false;
        QTest::newRow("null") << QVariant() << false;
        QTest::newRow("other text") << QVariant("si") << false;
    }

    void checkValues()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, ticked);
        QWidget form;
        form.setObjectName("F");
        auto *box = new QCheckBox(&form);
        box->setProperty("DataField", "v");
        // The box starts in the opposite state, so each row proves the load really set it.
        box->setChecked(!ticked);
        // the value as the recordset gives it
        QString lit = !value.isValid() ? "NULL"
            : value.typeId() == QMetaType::QString ? bv::sqlQuote(value.toString())
            : value.typeId() == QMetaType::Bool ? (value.toBool() ? "1" : "0") : value.toString();
        CargarFicha(&form, "F", "SELECT " + lit + " AS v", cadena);
        QCOMPARE(box->isChecked(), ticked);
    }

    void statementBuilder_data()
    {
        // Type N writes the comma as a point and writes 0 when empty or null. D quotes the date
        // text and turns empty into '0:00:00'. C quotes the text and doubles inner quotes, and
        // null becomes ''.
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<QString>("escrito");
        QTest::newRow("number comma") << "N" << QVariant("1234,56") << "1234.56";
        QTest::newRow("empty number") << "N" << QVariant("") << "0";
        QTest::newRow("null number") << "N" << QVariant() << "0";
        QTest::newRow("empty date") << "D" << QVariant("") << "'0:00:00'";
        QTest::newRow("date") << "D" << QVariant("05/01/2024") << "'05/01/2024'";
        QTest::newRow("text with quote") << "C" << QVariant("O'Brien") << "'O''Brien'";
        QTest::newRow("null text") << "C" << QVariant() << "''";
    }

    void statementBuilder()
    {
        QFETCH(QString, tipo);
        QFETCH(QVariant, valor);
        QFETCH(QString, escrito);
        QString l1, l2;
        // With false the field goes into l1 as 'c = value,', the form used for an UPDATE. With
        // true, l1 gets only 'value,' and the column name goes to l2.
        AnadirCampoSql("c", tipo, valor, false, l1, l2);
        QCOMPARE(l1, "c = " + escrito + ",");
        l1.clear();
        AnadirCampoSql("c", tipo, valor, true, l1, l2);
        QCOMPARE(l1, escrito + ",");
        QCOMPARE(l2, QString("c,"));
    }

    void numberThatIsNoNumberRaises()
    {
        QString l1, l2;
        // A value that is not a number throws before anything is appended to l1.
        QVERIFY_THROWS_EXCEPTION(BvError, AnadirCampoSql("c", "N", "1; DROP TABLE t", false, l1, l2));
        QVERIFY(l1.isEmpty());
    }

    void updateInControlOrder()
    {
        // the statement of a letters box then a ticked check box with Tag S
        EjecutarSql("UPDATE t SET nom = 'x', activo = 'N'", cadena);
        QWidget form;
        form.setObjectName("F");
        auto *nom = new txtLetras2(&form);
        nom->DataField = "nom";
        nom->setText("ZUV");
        auto *activo = new BvCheck2(&form);
        activo->DataField = "activo";
        activo->setTag("S");
        activo->setChecked(true);
        // The two bound controls are saved over the 'x'/'N' set above: nom as 'ZUV' and the ticked
        // S-tagged box as 'S'.
        GrabarFicha(&form, "F", false, "t", {}, "id = 7", cadena);
        QCOMPARE(DbFixture::rows("SELECT nom, activo FROM t WHERE id = 7", cadena), QStringList({"ZUV|S"}));
    }

    void nothingBoundRaises()
    {
        QWidget form;
        form.setObjectName("F");
        new QLineEdit(&form);
        // A form with no bound control throws and changes no row.
        QVERIFY_THROWS_EXCEPTION(BvError, GrabarFicha(&form, "F", false, "t", {}, QString(), cadena));
        QCOMPARE(DbFixture::rows("SELECT nom FROM t", cadena), QStringList({"ZUV"}));

        // more extra columns than a byte counts: overflow, nothing sent
        QList<CampoFicha> extras(256);
        extras[0] = {"nom", "C", "changed"};
        try {
            GrabarFicha(&form, "F", false, "t", extras, "id = 7", cadena);
            QFAIL("no overflow");
        } catch (const BvError &e) {
            QCOMPARE(e.numero(), 6L);
        }
        QCOMPARE(DbFixture::rows("SELECT nom FROM t", cadena), QStringList({"ZUV"}));
        // With 255 extras the save goes through, and the one named extra sets nom to 'changed'.
        extras.resize(255);
        GrabarFicha(&form, "F", false, "t", extras, "id = 7", cadena);
        QCOMPARE(DbFixture::rows("SELECT nom FROM t", cadena), QStringList({"changed"}));
    }

    void siguienteCodigo_data()
    {
        // With an empty table the code is '1'. From '41' and '7' the result is 42, so the maximum
        // is taken as a number; as text, '7' would beat '41'. With 4 digits, 9999 is the ceiling,
        // so no code is given and one message is shown. With 0 digits there is no ceiling and
        // 10000 follows.
        QTest::addColumn<QString>("inserts");
        QTest::addColumn<int>("digitos");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<int>("mensajes");
        QTest::newRow("empty table") << "" << 0 << "1" << 0;
        QTest::newRow("next") << "41,7" << 0 << "42" << 0;
        QTest::newRow("limit reached") << "9999" << 4 << "" << 1;
        QTest::newRow("no limit") << "9999" << 0 << "10000" << 0;
    }

    void siguienteCodigo()
    {
        QFETCH(QString, inserts);
        QFETCH(int, digitos);
        QFETCH(QString, codigo);
        QFETCH(int, mensajes);
        bv::ScriptedDialogs dialogs;
        EjecutarSql("CREATE TABLE Usuarios (Usu nvarchar(5) NULL)", cadena);
        for (const QString &v : inserts.split(',', Qt::SkipEmptyParts))
            EjecutarSql("INSERT INTO Usuarios VALUES ('" + v + "')", cadena);
        QString campo = "Usu";
        QCOMPARE(SiguienteCodigo(cadena, "Usuarios", campo, QString(), quint8(digitos), true), codigo);
        // The field name, passed by reference, comes back qualified as [Usuarios].[Usu].
        QCOMPARE(campo, QString("[Usuarios].[Usu]"));
        QCOMPARE(dialogs.messages.size(), mensajes);
        if (mensajes)
            QCOMPARE(dialogs.messages[0].prompt,
                     QString("No se pueden crear códigos superiores al 9999.\r\nTeclee el código manualmente"));
    }

    void siguienteCodigoReportsErrors()
    {
        bv::ScriptedDialogs dialogs;
        QString campo = "x";
        // An unknown table returns empty and shows one message starting with 'Error: '.
        QCOMPARE(SiguienteCodigo(cadena, "NoExiste", campo, QString(), 0, false), QString());
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY(dialogs.messages[0].prompt.startsWith("Error: "));
    }

    void buscarEnLista_data()
    {
        // longitud is the number of leading characters compared. 99, longer than any item,
        // compares whole texts without case, while a short prefix is case sensitive ('M' misses
        // 'm3'). A miss gives -1, or 0 when noEncontrado is false.
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("longitud");
        QTest::addColumn<bool>("noEncontrado");
        QTest::addColumn<int>("indice");
        QTest::newRow("prefix 2") << "01" << 2 << true << 0;
        QTest::newRow("whole text differs") << "01" << 99 << true << -1;
        QTest::newRow("whole text without case") << "02 - febrero" << 99 << true << 1;
        QTest::newRow("prefix is case sensitive") << "M" << 1 << true << -1;
        QTest::newRow("not found gives 0") << "zz" << 2 << false << 0;
        QTest::newRow("trimmed prefix") << " 1" << 2 << true << -1;
    }

    void buscarEnLista()
    {
        QFETCH(QString, texto);
        QFETCH(int, longitud);
        QFETCH(bool, noEncontrado);
        QFETCH(int, indice);
        QComboBox combo;
        combo.addItems({"01 - Enero", "02 - Febrero", "m3"});
        // A QComboBox and a QListWidget holding the same items must give the same index.
        QCOMPARE(BuscarEnLista(&combo, texto, quint8(longitud), noEncontrado), indice);
        QListWidget list;
        list.addItems({"01 - Enero", "02 - Febrero", "m3"});
        QCOMPARE(BuscarEnLista(&list, texto, quint8(longitud), noEncontrado), indice);
    }

    void comboTags()
    {
        // "1N": an empty column is looked up (first item whose first character is blank)
        QWidget form;
        form.setObjectName("F");
        auto *combo = new QComboBox(&form);
        combo->addItems({"A - uno", " - ninguno", "B - dos"});
        combo->setProperty("DataField", "v");
        combo->setProperty("Tag", "1N");
        CargarFicha(&form, "F", "SELECT '' AS v", cadena);
        QCOMPARE(combo->currentIndex(), 1);
        // With Tag '1', a value that matches no item selects the first one. NULL selects nothing,
        // and an emptied combo stays at -1.
        combo->setProperty("Tag", "1");
        CargarFicha(&form, "F", "SELECT 'Z' AS v", cadena);
        QCOMPARE(combo->currentIndex(), 0);  // no match: the first item
        CargarFicha(&form, "F", "SELECT NULL AS v", cadena);
        QCOMPARE(combo->currentIndex(), -1);
        combo->clear();
        CargarFicha(&form, "F", "SELECT 'Z' AS v", cadena);
        QCOMPARE(combo->currentIndex(), -1);
    }

    void campoDeTabla_data()
    {
        // Tables and columns pair by position in their comma lists: B is second, so it gets y.
        // With primero set, only A's pair counts. C has no third column, and Z is not listed. A
        // single table takes the whole column list, comma included, and blanks around entries are
        // trimmed.
        QTest::addColumn<QString>("tabla");
        QTest::addColumn<QString>("tablas");
        QTest::addColumn<QString>("campos");
        QTest::addColumn<bool>("primero");
        QTest::addColumn<QString>("campo");
        QTest::newRow("all pairs") << "B" << "A,B" << "x,y" << false << "y";
        QTest::newRow("first pair only") << "B" << "A,B" << "x,y" << true << "";
        QTest::newRow("no column left") << "C" << "A,B,C" << "x,y" << false << "";
        QTest::newRow("not listed") << "Z" << "A,B" << "x,y" << false << "";
        QTest::newRow("single pair") << "A" << "A" << "x,y" << false << "x,y";
        QTest::newRow("blanks") << "B" << " A , B " << "x , y" << false << "y";
    }

    void campoDeTabla()
    {
        QFETCH(QString, tabla);
        QFETCH(QString, tablas);
        QFETCH(QString, campos);
        QFETCH(bool, primero);
        QFETCH(QString, campo);
        QCOMPARE(CampoDeTabla(tabla, tablas, campos, primero), campo);
    }

    void numbers()
    {
        // EsDeTabla checks only the first listed table, ignoring case: t1 matches T1, and T2 does
        // not match.
        QVERIFY(EsDeTabla("t1", "T1,T2"));
        QVERIFY(!EsDeTabla("T2", "T1,T2"));
        QVERIFY(!EsDeTabla("X", "T1"));
        // ValorOCero turns null and empty into 0 and leaves other values as they are.
        QCOMPARE(ValorOCero(QVariant()), QVariant(0));
        QCOMPARE(ValorOCero(QVariant("")), QVariant(0));
        QCOMPARE(ValorOCero(QVariant("a")), QVariant("a"));
        QVariant v = QString("1,2,3");
        // PuntoDecimal replaces only the first comma ('1,2,3' becomes '1.2,3'). A null argument is
        // set to 0 in place.
        QCOMPARE(PuntoDecimal(v, ","), QString("1.2,3"));
        QVariant n;
        QCOMPARE(PuntoDecimal(n, ","), QString("0"));
        QCOMPARE(n, QVariant(0));
    }

    void enlazarDatos()
    {
        bv::DataControl dc;
        EnlazarDatos(&dc, "SELECT id, nom FROM t", cadena);
        QCOMPARE(dc.recordCount(), 1);
        QCOMPARE(bv::lastBindingError(&dc).numero(), 0L);
        // With the last argument true, a failing query leaves its error in lastBindingError and
        // the control closed.
        EnlazarDatos(&dc, "SELECT nope FROM t", cadena, nullptr, true);
        QVERIFY(bv::lastBindingError(&dc).numero() != 0);
        QVERIFY(!dc.isOpen());
        EnlazarDatos(nullptr, "SELECT 1", cadena);  // an unset control: nothing happens
    }
};

QTEST_MAIN(TstFichas)
#include "tst_fichas.moc"
