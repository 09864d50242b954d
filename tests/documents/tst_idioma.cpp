// Interface translation: keys and values of a small form against an INI fixture, the export,
// and the message texts.
#include "controles.h"
#include "docstate.h"
#include "ficini.h"
#include "idioma.h"
#include "paths.h"
#include "profile.h"

#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A small dialog with one control of each kind that takes part, and some that do not.
struct Formulario : QWidget
{
    QGroupBox *Frame1 = new QGroupBox(QStringLiteral("Documentos"), this);
    QLabel *Lbltit = new QLabel(QStringLiteral("Título"), this);
    QLabel *Imagen = new QLabel(this);
    QRadioButton *Documento0 = new QRadioButton(QStringLiteral("Bloc de notas"), this);
    QRadioButton *Documento3 = new QRadioButton(QStringLiteral("Hoja"), this);
    QPushButton *Cmdcrear = new QPushButton(QStringLiteral("&Crear"), this);
    VeZaviv2 *CmdSal = new VeZaviv2(QStringLiteral("&Salir"), this);
    txtLetras *txtNomFic = new txtLetras(this);
    txtLetras *txtOtro = new txtLetras(this);
    QLineEdit *TxtPlano = new QLineEdit(this);
    QCheckBox *Chk = new QCheckBox(QStringLiteral("Marca"), this);
    QToolBar *Tooldocu = new QToolBar(this);
    QTreeView *ListV = new QTreeView(this);
    QStandardItemModel *modelo = new QStandardItemModel(0, 3, this);
    QMenu *menu = new QMenu(this);
    QAction *mnuabrir = nullptr;

    Formulario()
    {
        setObjectName(QStringLiteral("frmCreaDoc"));
        auto nombrar = [](QObject *o, const char *n) { o->setObjectName(QString::fromLatin1(n)); };
        nombrar(Frame1, "Frame1");
        nombrar(Lbltit, "Lbltit");
        nombrar(Imagen, "Imagen");
        // Imagen gets a pixmap and no text; aplicar expects it to stay without text and exportar
        // expects no Imagen key, so a control showing a picture is neither translated nor
        // exported.
        Imagen->setPixmap(QPixmap(4, 4));
        // Both radio buttons share the objectName "Documento", and their Index property (0 and 3)
        // tells them apart. exportar expects the keys "Documento#0" and "Documento#3", and aplicar
        // shows that a bare "Documento" key matches neither of them.
        nombrar(Documento0, "Documento");
        Documento0->setProperty("Index", 0);
        nombrar(Documento3, "Documento");
        Documento3->setProperty("Index", 3);
        nombrar(Cmdcrear, "Cmdcrear");
        nombrar(CmdSal, "CmdSal");
        nombrar(txtNomFic, "txtNomFic");
        // The help text is the part of a txtLetras that is translated and exported. txtOtro is
        // given none, and exportar expects its key to stay empty.
        txtNomFic->setTextoAyuda(QStringLiteral("Nombre del fichero"));
        nombrar(txtOtro, "txtOtro");
        nombrar(TxtPlano, "TxtPlano");
        TxtPlano->setToolTip(QStringLiteral("Consejo"));
        nombrar(Chk, "Chk");
        nombrar(Tooldocu, "Tooldocu");
        // The toolbar's buttons are keyed Tooldocu1 to Tooldocu5 in the order they were added,
        // each with a value of the form "caption$tip".
        Tooldocu->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // Five actions plus one separator after "Borrar" make six entries in actions(). Button
        // numbers skip the separator, so Tooldocu5 is "Importar", the sixth entry.
        for (const char *t : {"Abrir", "Borrar", "Copiar", "Mover", "Importar"}) {
            QAction *a = Tooldocu->addAction(QString::fromLatin1(t));
            a->setToolTip(QStringLiteral("Consejo ") + QString::fromLatin1(t));
            if (QString::fromLatin1(t) == QLatin1String("Borrar"))
                Tooldocu->addSeparator();
        }
        nombrar(ListV, "ListV");
        // The header labels are keyed from 1. exportar expects ListV#1 to be "Nombre" (column 0),
        // and aplicar's ListV#2 sets column 1.
        modelo->setHorizontalHeaderLabels({"Nombre", "Tamaño", "Fecha"});
        ListV->setModel(modelo);
        // The menu's own objectName is "mnu", but its action carries the name "mnuabrir" and is
        // keyed by that name.
        nombrar(menu, "mnu");
        mnuabrir = menu->addAction(QStringLiteral("Abrir documento"));
        nombrar(mnuabrir, "mnuabrir");
    }
};

} // namespace

// Each test starts from init, with no language file on disk and DocState reset. Fixtures reach the
// code only through escribir, which writes the file and loads it at once.
class TstIdioma : public QObject
{
    Q_OBJECT

    QTemporaryDir m_programa;
    // The language file lives in the temporary folder given as the install folder. escribir checks
    // that CargarIdioma picks up exactly this path.
    QString m_fichero;

    // The bytes are written as given, including the CRLF endings of the fixtures. The load must
    // follow the write, and the final QCOMPARE checks that the loader recorded this file as the
    // language file.
    void escribir(const QByteArray &texto)
    {
        QFile f(m_fichero);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
        f.close();
        CargarIdioma();
        QCOMPARE(DocState.FicheroIdioma, m_fichero);
    }

private slots:
    void initTestCase()
    {
        // The install folder must be set before any test runs, so that CargarIdioma and the
        // profile reads look inside the temporary folder.
        bv::paths::setInstallFolder(m_programa.path());
        m_fichero = m_programa.path() + QStringLiteral("/VerodUdu.ini");
    }
    void init()
    {
        // The file is removed and DocState reset so that no key or loaded file from an earlier
        // test is carried into the next one.
        QFile::remove(m_fichero);
        resetDocState();
    }

    void sinFicheroNadaCambia()
    {
        // With no file present, FicheroIdioma stays empty, and Traducir returns its default text
        // unchanged.
        CargarIdioma();
        QVERIFY(DocState.FicheroIdioma.isEmpty());
        QCOMPARE(Traducir(nullptr, "Debe especificar el Nombre del fichero", ".msg1"),
                 QString("Debe especificar el Nombre del fichero"));
        Formulario f;
        // The second argument false makes TraducirFormulario export, as exportar shows. With no
        // language file loaded, nothing is written.
        TraducirFormulario(&f, false);  // F9 without a file: nothing on disk
        QVERIFY(!QFile::exists(m_fichero));
        // A file made later does not count until the next start.
        QFile(m_fichero).open(QIODevice::WriteOnly);
        QCOMPARE(Traducir(&f, "x", ".msg1"), QString("x"));
    }

    void mensajes_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("conFormulario");
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QString>("esperado");
        const QString def = "El fichero especificado no existe";
        // The value is trimmed, so "   File not found  " gives "File not found". An empty value, a
        // value of only blanks and a missing key all fall back to the default text.
        QTest::newRow("blancos") << QByteArray("[modulos]\r\n.id4=   File not found  \r\n") << false
                                 << ".id4" << "File not found";
        QTest::newRow("vacío") << QByteArray("[modulos]\r\n.id4=\r\n") << false << ".id4" << def;
        QTest::newRow("sólo blancos") << QByteArray("[modulos]\r\n.id4=   \r\n") << false << ".id4"
                                      << def;
        QTest::newRow("sin clave") << QByteArray("[modulos]\r\n.id3=X\r\n") << false << ".id4" << def;
        // With a form, the message is looked up in the form's own section. The uppercase
        // "[FRMCREADOC]" and ".MSG1" still match "frmCreaDoc" and ".msg1", so case does not count.
        QTest::newRow("sección del formulario")
            << QByteArray("[FRMCREADOC]\r\n.MSG1=Name the file\r\n") << true << ".msg1"
            << "Name the file";
        // With a form, a key of the same name in [modulos] is not used, and the default text is
        // returned.
        QTest::newRow("otra sección") << QByteArray("[modulos]\r\n.msg1=No\r\n") << true << ".msg1"
                                      << def;
    }
    void mensajes()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, conFormulario);
        QFETCH(QString, clave);
        QFETCH(QString, esperado);
        escribir(ini);
        Formulario f;
        // A null form sends the lookup to the [modulos] section, as the rows with conFormulario
        // false expect.
        QCOMPARE(Traducir(conFormulario ? &f : nullptr, "El fichero especificado no existe", clave),
                 esperado);
    }

    void aplicar()
    {
        // Each line covers one rule: a key with an index ("Documento#3" and "ListV#2"), blanks
        // around a value, a control that takes no part, and the four toolbar forms "caption$tip",
        // "$tip", "caption$" and no "$" at all, plus an empty value.
        escribir("[FRMCREADOC]\r\n"
                 "CMDCREAR=&Create\r\n"
                 "Frame1=Documents\r\n"
                 "Lbltit=  Title  \r\n"
                 "Imagen=picture\r\n"
                 "Documento#3=Sheet\r\n"
                 "Documento=bare\r\n"
                 "CmdSal=&Exit\r\n"
                 "txtNomFic=File name\r\n"
                 "TxtPlano=Hint\r\n"
                 "Chk=Check\r\n"
                 "Tooldocu1=Open$Open a document\r\n"
                 "Tooldocu2=$Only tip\r\n"
                 "Tooldocu3=Copy$\r\n"
                 "Tooldocu4=NoDollar\r\n"
                 "Tooldocu5=\r\n"
                 "ListV#2=Size\r\n"
                 "mnuabrir=Open document\r\n");
        Formulario f;
        // The second argument true applies the loaded texts to the form instead of exporting them.
        TraducirFormulario(&f, true);
        QCOMPARE(f.Cmdcrear->text(), QString("&Create"));  // names without regard to case
        QCOMPARE(f.Frame1->title(), QString("Documents"));
        QCOMPARE(f.Lbltit->text(), QString("Title"));
        QCOMPARE(f.Imagen->text(), QString());          // a picture takes no part
        QCOMPARE(f.Documento3->text(), QString("Sheet"));
        QCOMPARE(f.Documento0->text(), QString("Bloc de notas"));  // "Documento#0" is missing
        QCOMPARE(f.CmdSal->text(), QString("&Exit"));
        QCOMPARE(f.txtNomFic->textoAyuda(), QString("File name"));
        QCOMPARE(f.TxtPlano->toolTip(), QString("Hint"));
        QCOMPARE(f.Chk->text(), QString("Marca"));       // check boxes take no part
        // The separator is dropped so that b[i] is the toolbar's i-th button, matching key
        // Tooldocu(i+1).
        const auto acc = f.Tooldocu->actions();
        QList<QAction *> b;
        for (QAction *a : acc)
            if (!a->isSeparator())
                b << a;
        QCOMPARE(b[0]->text(), QString("Open"));
        QCOMPARE(b[0]->toolTip(), QString("Open a document"));
        QCOMPARE(b[1]->text(), QString("Borrar"));       // "$tip" changes the tip only
        QCOMPARE(b[1]->toolTip(), QString("Only tip"));
        QCOMPARE(b[2]->text(), QString("Copy"));         // "caption$" clears the tip
        QCOMPARE(b[2]->toolTip(), QString("Copy"));  // the tip is cleared: Qt shows the caption
        QCOMPARE(b[3]->text(), QString("NoDollar"));     // no "$": the whole value is the caption
        QCOMPARE(b[3]->toolTip(), QString("Consejo Mover"));
        QCOMPARE(b[4]->text(), QString("Importar"));     // empty: unchanged
        // ListV#2 lands on column 1, and column 0 has no key, so it keeps "Nombre".
        QCOMPARE(f.modelo->headerData(1, Qt::Horizontal).toString(), QString("Size"));
        QCOMPARE(f.modelo->headerData(0, Qt::Horizontal).toString(), QString("Nombre"));
        QCOMPARE(f.mnuabrir->text(), QString("Open document"));
    }

    void exportar()
    {
        // The file already holds two keys. The export must replace Cmdcrear's value with the
        // form's "&Crear", but it keeps txtNomFic's value, because that control's text is empty.
        escribir("[frmCreaDoc]\r\nCmdcrear=Ya traducido\r\ntxtNomFic=Conservado\r\n");
        Formulario f;
        f.txtNomFic->setTextoAyuda(QString());  // an empty text keeps the key's value
        TraducirFormulario(&f, false);
        auto valor = [&](const QString &clave) {
            // readString returns an empty value for a missing key, so the empty compares below
            // also mean "not written".
            return bv::profile::readString("frmCreaDoc", clave, m_fichero).value;
        };
        QCOMPARE(valor("Cmdcrear"), QString("&Crear"));
        QCOMPARE(valor("Documento#0"), QString("Bloc de notas"));
        QCOMPARE(valor("Documento#3"), QString("Hoja"));
        QCOMPARE(valor("txtNomFic"), QString("Conservado"));
        QCOMPARE(valor("txtOtro"), QString());
        QCOMPARE(valor("Frame1"), QString("Documentos"));
        QCOMPARE(valor("CmdSal"), QString("&Salir"));
        QCOMPARE(valor("TxtPlano"), QString("Consejo"));
        // The caption and tooltip are joined with "$". Tooldocu5 is "Importar" because the
        // separator is not counted.
        QCOMPARE(valor("Tooldocu1"), QString("Abrir$Consejo Abrir"));
        QCOMPARE(valor("Tooldocu5"), QString("Importar$Consejo Importar"));
        // Header keys run from 1 (ListV#1 to ListV#3), while radio-button keys use the Index value
        // as it stands (#0, #3).
        QCOMPARE(valor("ListV#1"), QString("Nombre"));
        QCOMPARE(valor("ListV#3"), QString("Fecha"));
        QCOMPARE(valor("mnuabrir"), QString("Abrir documento"));
        QCOMPARE(valor("Imagen"), QString());
        QCOMPARE(valor("Chk"), QString());
        // No message id is ever written.
        QFile file(m_fichero);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Message keys begin with ".", so any line starting with "." would be a message id written
        // by the export.
        QVERIFY(!file.readAll().contains("\n."));
        // What was exported reads back onto a fresh form unchanged.
        Formulario g;
        // Applying the exported file to a fresh form gives back the same texts. For example,
        // "Abrir$Consejo Abrir" splits back into the caption "Abrir" and the tooltip "Consejo
        // Abrir".
        TraducirFormulario(&g, true);
        QCOMPARE(g.Tooldocu->actions().first()->toolTip(), QString("Consejo Abrir"));
        QCOMPARE(g.Cmdcrear->text(), QString("&Crear"));
    }

    void indiceControl()
    {
        QLabel solo;
        // IndiceControl returns the Index property as text. It is empty when the property is
        // absent and also when it is -1.
        QCOMPARE(IndiceControl(&solo), QString());
        VeZaviv2 boton;  // the control library's Index is -1 outside an array
        QCOMPARE(IndiceControl(&boton), QString());
        // Index 0 gives "0" and not an empty string, so a control at position zero in an array is
        // told apart from a control in no array.
        boton.setIndex(0);
        QCOMPARE(IndiceControl(&boton), QString("0"));
        solo.setProperty("Index", 7);
        QCOMPARE(IndiceControl(&solo), QString("7"));
    }
};

QTEST_MAIN(TstIdioma)
#include "tst_idioma.moc"
