// The task note editor: the page it starts from, the commands of its lists and buttons, the
// pressed state of the buttons at the caret, and its edit menu.

#include "dialogs.h"
#include "editornota.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

using bv::agenda::EditorNota;

// Qt Test runs these private slots as test functions in the order declared; each one builds its
// own EditorNota on a fresh temporary folder.
class TstEditorNota : public QObject
{
    Q_OBJECT

private slots:
    void paginaInicial();
    void paginaExistente();
    void tamanos_data();
    void tamanos();
    void botonesSiguenAlCursor();
    void listas();
    void menuEdicion();
    void cuerpo_data();
    void cuerpo();
};

// With no nueva.htm in the folder, preparar creates it empty and starts on an empty page. The size
// combo shows "8" while the text uses 12 points, and the font list holds nine names.
void TstEditorNota::paginaInicial()
{
    QTemporaryDir dir;
    EditorNota e;
    e.preparar(dir.path());
    QFile f(dir.path() + QStringLiteral("/nueva.htm"));
    QVERIFY(f.exists());
    QCOMPARE(f.size(), 0);
    QVERIFY(e.WebBrowser1->innerHTML().isEmpty());
    QCOMPARE(e.CmbFuente->currentText(), QStringLiteral("Times New Roman"));
    QCOMPARE(e.cmbTamFuen->currentText(), QStringLiteral("8"));
    QCOMPARE(e.WebBrowser1->fontFamily(), QStringLiteral("Times New Roman"));
    QCOMPARE(e.WebBrowser1->fontPointSize(), 12.0);  // size 3
    QCOMPARE(e.CmbFuente->count(), 9);
    QCOMPARE(e.boton(5)->toolTip(), QStringLiteral("Color de Fuente"));
    QCOMPARE(e.boton(16)->toolTip(), QStringLiteral("Viñetas"));
    // boton returns nullptr for these indices, so no button exists at those positions.
    for (int i : {4, 7, 12, 17, 18})
        QVERIFY(!e.boton(i));
}

// An existing nueva.htm becomes the starting page, and its paragraph text is what the editor then
// holds.
void TstEditorNota::paginaExistente()
{
    QTemporaryDir dir;
    QFile f(dir.path() + QStringLiteral("/nueva.htm"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<html><body><p>Plantilla</p></body></html>");
    f.close();
    EditorNota e;
    e.preparar(dir.path());
    QCOMPARE(e.WebBrowser1->toPlainText(), QStringLiteral("Plantilla"));
}

// Maps the combo index to points: index 0, "8", is 12 pt; index 2, "10", is 18 pt; index 4, "12",
// is 36 pt.
void TstEditorNota::tamanos_data()
{
    QTest::addColumn<int>("indice");
    QTest::addColumn<double>("puntos");
    QTest::newRow("8 es el 3") << 0 << 12.0;
    QTest::newRow("10 es el 5") << 2 << 18.0;
    QTest::newRow("12 es el 7") << 4 << 36.0;
}

// setCurrentIndex does not emit activated, so the test emits it by hand to run the editor's
// handler. Index 7 of the font list is Tahoma.
void TstEditorNota::tamanos()
{
    QFETCH(int, indice);
    QFETCH(double, puntos);
    QTemporaryDir dir;
    EditorNota e;
    e.preparar(dir.path());
    e.cmbTamFuen->setCurrentIndex(indice);
    emit e.cmbTamFuen->activated(indice);
    QCOMPARE(e.WebBrowser1->fontPointSize(), puntos);
    e.CmbFuente->setCurrentIndex(7);
    emit e.CmbFuente->activated(7);
    QCOMPARE(e.WebBrowser1->fontFamily(), QStringLiteral("Tahoma"));
}

// At the end of the centred bold paragraph, buttons 1 and 9 are down and 8 and 2 are up; inside
// the plain first paragraph, 1 is up and 8 is down. The first refresh is called directly; the
// second comes from the key press.
void TstEditorNota::botonesSiguenAlCursor()
{
    QTemporaryDir dir;
    EditorNota e;
    e.preparar(dir.path());
    e.WebBrowser1->setInnerHTML(QStringLiteral("<p>normal</p><p align=\"center\"><b>negrita</b></p>"));
    QTextCursor c = e.WebBrowser1->textCursor();
    c.movePosition(QTextCursor::End);
    c.movePosition(QTextCursor::Left);
    e.WebBrowser1->setTextCursor(c);
    e.actualizarBotones();
    QVERIFY(e.boton(1)->isChecked());
    QVERIFY(e.boton(9)->isChecked());
    QVERIFY(!e.boton(8)->isChecked());
    QVERIFY(!e.boton(2)->isChecked());
    c.movePosition(QTextCursor::Start);
    c.movePosition(QTextCursor::Right);
    e.WebBrowser1->setTextCursor(c);
    QTest::keyClick(e.WebBrowser1, Qt::Key_Right);  // a key refreshes the buttons
    QVERIFY(!e.boton(1)->isChecked());
    QVERIFY(e.boton(8)->isChecked());
    // The bold button makes the selection bold and shows pressed.
    c.select(QTextCursor::WordUnderCursor);
    e.WebBrowser1->setTextCursor(c);
    e.boton(1)->trigger();
    QVERIFY(e.WebBrowser1->innerHTML().contains(QStringLiteral("font-weight")));
    QVERIFY(e.boton(1)->isChecked());
}

// Button 15 turns the paragraph into a numbered list (an <ol> in the HTML) and shows pressed, and
// pressing it again removes the list. Button 13 indents by one level, and button 14 pressed twice
// from level 1 stops at 0, so the indent does not go negative.
void TstEditorNota::listas()
{
    QTemporaryDir dir;
    EditorNota e;
    e.preparar(dir.path());
    e.WebBrowser1->setInnerHTML(QStringLiteral("<p>uno</p>"));
    e.boton(15)->trigger();
    QVERIFY(e.WebBrowser1->textCursor().currentList());
    QVERIFY(e.boton(15)->isChecked());
    QVERIFY(e.WebBrowser1->innerHTML().contains(QStringLiteral("<ol")));
    // The same button again takes the paragraph out of the list.
    e.boton(15)->trigger();
    QVERIFY(!e.WebBrowser1->textCursor().currentList());
    QVERIFY(!e.boton(15)->isChecked());
    e.boton(13)->trigger();
    QCOMPARE(e.WebBrowser1->textCursor().blockFormat().indent(), 1);
    e.boton(14)->trigger();
    e.boton(14)->trigger();
    QCOMPARE(e.WebBrowser1->textCursor().blockFormat().indent(), 0);
}

// Item 0 is hidden and item 4 is a separator. Opened with nothing selected, items 10, 1 and 5 are
// off; after selecting all the text, 10, 1 and 3 are on, and after Eliminar item 7 is on.
void TstEditorNota::menuEdicion()
{
    QTemporaryDir dir;
    EditorNota e;
    e.preparar(dir.path());
    QCOMPARE(e.itemMenu(0)->text(), QStringLiteral("Cortar"));
    QVERIFY(!e.itemMenu(0)->isVisible());
    QCOMPARE(e.itemMenu(10)->text(), QStringLiteral("Buscar"));
    QVERIFY(e.itemMenu(4)->isSeparator());
    e.abrirMenu({}, false);
    QVERIFY(!e.itemMenu(10)->isEnabled());
    QVERIFY(!e.itemMenu(1)->isEnabled());
    QVERIFY(!e.itemMenu(5)->isEnabled());

    e.WebBrowser1->setInnerHTML(QStringLiteral("<p>hola mundo</p>"));
    e.WebBrowser1->selectAll();
    e.abrirMenu({}, false);
    QVERIFY(e.itemMenu(10)->isEnabled());
    QVERIFY(e.itemMenu(1)->isEnabled());
    QVERIFY(e.itemMenu(3)->isEnabled());
    // Eliminar removes the selection; Deshacer brings it back.
    e.itemMenu(3)->trigger();
    QVERIFY(e.WebBrowser1->toPlainText().isEmpty());
    e.abrirMenu({}, false);
    QVERIFY(e.itemMenu(7)->isEnabled());
    e.itemMenu(7)->trigger();
    QCOMPARE(e.WebBrowser1->toPlainText(), QStringLiteral("hola mundo"));

    // Buscar asks for the text and selects it.
    bv::ScriptedDialogs dlg;
    // Supplies "mundo" as the answer to the prompt that Buscar shows; the match found is left
    // selected.
    dlg.inputAnswers << QStringLiteral("mundo");
    e.abrirMenu({}, false);
    e.itemMenu(10)->trigger();
    QCOMPARE(e.WebBrowser1->textCursor().selectedText(), QStringLiteral("mundo"));
}

// The body is found with its tag in any case and with attributes, and surrounding newlines are
// dropped. A missing </body> takes the rest of the text, and a document with no <body> gives an
// empty string.
void TstEditorNota::cuerpo_data()
{
    QTest::addColumn<QString>("documento");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("con atributos") << "<html><BODY style=\"x\">\n<p>a</p>\n</body></html>" << "<p>a</p>";
    QTest::newRow("sin cierre") << "<body><p>b</p>" << "<p>b</p>";
    QTest::newRow("sin cuerpo") << "<p>c</p>" << "";
}

void TstEditorNota::cuerpo()
{
    QFETCH(QString, documento);
    QFETCH(QString, esperado);
    QCOMPARE(bv::agenda::cuerpoHtml(documento), esperado);
}

QTEST_MAIN(TstEditorNota)
#include "tst_editornota.moc"
