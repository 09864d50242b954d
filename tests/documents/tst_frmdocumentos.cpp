// The document browser on a real store in a temporary folder: its views, the file list with
// its filter, sort and search, and every document and folder command with the dialogs it
// opens (driven through the modal seam) and the questions it asks (answered by the dialog seam).

#include "bverror.h"
#include "rutasprueba.h"
#include "carpetas.h"
#include "comunges.h"
#include "controles.h"
#include "dialogosdoc.h"
#include "dialogs.h"
#include "enlacesdoc.h"
#include "motor.h"
#include "docsprueba.h"
#include "docstate.h"
#include "frmcreadoc.h"
#include "frmdocumentos.h"
#include "frmpidedato.h"
#include "frmselfic.h"
#include "frmprogre.h"
#include "frmselruta.h"
#include "idioma.h"
#include "listaficheros.h"
#include "paths.h"
#include "process.h"
#include "standinrecord.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace docsprueba;
using bv::docs::claveNodo;

namespace {
// Sets a file's modification time. The file is opened first because setFileTime needs an open
// file; a file that cannot be opened keeps its time and raises no failure.
void fechar(const QString &ruta, const QDateTime &cuando)
{
    QFile f(ruta);
    if (f.open(QIODevice::ReadWrite)) f.setFileTime(cuando, QFileDevice::FileModificationTime);
}

// Returns the names in display order, so the current filter and sort show in the result.
QStringList nombres(const bv::docs::ListaFicheros *l)
{
    QStringList r;
    for (int i = 0; i < l->count(); ++i) r << l->nombre(i);
    return r;
}

// Returns the column-0 texts of a node's direct children, in tree order.
QStringList hijos(QTreeWidgetItem *n)
{
    QStringList r;
    for (int i = 0; i < n->childCount(); ++i) r << n->child(i)->text(0);
    return r;
}
} // namespace

// init gives each test, and each data row, a fresh temporary store, and preparar mostly makes its
// window in m_w. cleanup deletes both. The desktop set up once in initTestCase makes opening a
// document record its path instead of starting a real program.
class TstFrmDocumentos : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void vistaGeneral();
    void vistaEmpresaConCliente();
    void sinCarpetaPrivada();
    void patron_data();
    void patron();
    void ordenPorFecha();
    void borrarLasFilasElegidas();
    void importar_data();
    void importar();
    void renombrar_data();
    void renombrar();
    void anadirYBorrarCarpeta();
    void carpetaDelSistema();
    void nuevoDocumento();
    void exportar();
    void buscarYSalir();
    void traduccion();
    void f9SinFicheroDeIdioma_data();
    void f9SinFicheroDeIdioma();
    void ventanaDeProgreso_data();
    void ventanaDeProgreso();
    void correoIlegible();
    void sinBasesDeDatos_data();
    void sinBasesDeDatos();

private:
    // Builds the store of company B11111111 under m_tmp. The general folder always holds
    // circular.pdf and an empty Modelos folder. With soloGenerales false, the public folder also
    // gets contrato.doc and Facturas/2024, and the private folder gets nómina.pdf. The window is
    // made last so that its first load sees these files.
    void preparar(bool soloGenerales, const QString &cliente = QString());
    QString pub() const { return DocState.CarpetaPublica; }
    // Recreated by init for every test and data row, so no test sees another test's files.
    QTemporaryDir *m_tmp = nullptr;
    frmDocumentos *m_w = nullptr;
    // Lives for the whole run and holds the desktop configuration and the record file of the
    // opener.
    QTemporaryDir m_escritorio;
    QString m_registro;
};

// A private desktop where spreadsheets and PDF files have a program, and the opener is the
// stand-in, which records what it was given.
void TstFrmDocumentos::initTestCase()
{
    const QString cfg = m_escritorio.path() + "/cfg", datos = m_escritorio.path() + "/datos";
    // The user's defaults send spreadsheets and PDF files to hoja.desktop, whose Exec runs true. A
    // MIME lookup therefore finds a program without starting anything real.
    QVERIFY(escribir(cfg + "/mimeapps.list",
                     "[Default Applications]\napplication/vnd.ms-excel=hoja.desktop\napplication/pdf=hoja.desktop\n"));
    QVERIFY(escribir(datos + "/applications/hoja.desktop",
                     "[Desktop Entry]\nType=Application\nName=Hoja\nExec=true %f\n"
                     "MimeType=application/vnd.ms-excel;application/pdf;\n"));
    qputenv("XDG_CONFIG_HOME", cfg.toUtf8());
    qputenv("XDG_DATA_HOME", datos.toUtf8());
    // The system data folders are replaced by one that holds only a link to the system MIME
    // database. Types still resolve, but other installed programs are not seen.
    const QString sistema = m_escritorio.path() + "/sistema";
    QDir().mkpath(sistema);
    QFile::link("/usr/share/mime", sistema + "/mime");
    qputenv("XDG_DATA_DIRS", sistema.toUtf8());
    m_registro = m_escritorio.path() + "/abierto.txt";
    qputenv("BV_STANDIN_OUT", m_registro.toUtf8());
    // Every document open goes to the standinProgram copy, which writes the path it was given to
    // m_registro.
    bv::process::setOpener(bv::test::standinProgram());
}

void TstFrmDocumentos::cleanupTestCase()
{
    bv::process::setOpener(QString());
}

void TstFrmDocumentos::init()
{
    // Removing the record means each test's wait on recordedLine sees only that test's opening.
    QFile::remove(m_registro);
    m_tmp = new QTemporaryDir;
    QVERIFY(m_tmp->isValid());
}

void TstFrmDocumentos::cleanup()
{
    // The window is deleted before the temporary folder it shows. The modal driver is cleared
    // because its lambdas capture the finished test's locals by reference.
    delete m_w;
    m_w = nullptr;
    bv::docs::setEjecutorModal({});
    delete m_tmp;
}

void TstFrmDocumentos::preparar(bool soloGenerales, const QString &cliente)
{
    resetDocState();
    DocState.RutaDatos = m_tmp->path();
    DocState.LetraAplicacion = QStringLiteral("G");
    DocState.NifEmpresa = QStringLiteral("B11111111");
    DocState.NomEmpresa = QStringLiteral("Construcciones Añón");
    DocState.NifCliente = cliente;
    DocState.NomCliente = cliente.isEmpty() ? QString() : QStringLiteral("María Núñez");
    DocState.SoloGenerales = soloGenerales;
    QVERIFY(PrepararCarpetas());
    QVERIFY(escribir(DocState.CarpetaGeneral + QStringLiteral("/circular.pdf"), "g"));
    QVERIFY(QDir().mkpath(DocState.CarpetaGeneral + QStringLiteral("/Modelos")));
    if (!soloGenerales) {
        QVERIFY(escribir(pub() + QStringLiteral("/contrato.doc"), "c"));
        QVERIFY(QDir().mkpath(pub() + QStringLiteral("/Facturas/2024")));
        QVERIFY(escribir(DocState.CarpetaPrivada + QStringLiteral("/nómina.pdf"), "n"));
    }
    m_w = new frmDocumentos;
    m_w->show();
}

// With only general documents, the general frame shows tree G rooted at "Documentos Generales"
// with its Modelos child, and the list shows circular.pdf.
void TstFrmDocumentos::vistaGeneral()
{
    bv::ScriptedDialogs d;
    preparar(true);
    QVERIFY(m_w->fraGeneral->isVisible());
    QVERIFY(!m_w->fraAptdo->isVisible());
    QCOMPARE(m_w->ArbolActivo, QStringLiteral("G"));
    QCOMPARE(m_w->TreeGen->topLevelItem(0)->text(0), QStringLiteral("Documentos Generales"));
    QCOMPARE(hijos(m_w->TreeGen->topLevelItem(0)), QStringList{"Modelos"});
    QCOMPARE(nombres(m_w->ListV), QStringList{"circular.pdf"});
    QCOMPARE(m_w->Lbldes->text(), QStringLiteral("Documentación general. "));
    QVERIFY(!m_w->LblEmp->isVisible());
    QCOMPARE(m_w->windowTitle(), QStringLiteral("Gestión documental"));
    // the root cannot be deleted; with files the document buttons are on, mail is not set up
    QVERIFY(!m_w->botonesGen[2]->isEnabled());
    QVERIFY(m_w->botonesDoc[2]->isEnabled());
    QVERIFY(!m_w->botonesDoc[7]->isEnabled());
    QVERIFY(d.messages.isEmpty());
}

void TstFrmDocumentos::vistaEmpresaConCliente()
{
    bv::ScriptedDialogs d;
    // With a client, the active tree P is rooted at the client's public folder and the private tab
    // is offered.
    preparar(false, QStringLiteral("12345678Z"));
    QVERIFY(m_w->fraAptdo->isVisible());
    QCOMPARE(m_w->ArbolActivo, QStringLiteral("P"));
    QCOMPARE(claveNodo(m_w->Tree->topLevelItem(0)), pub());
    QVERIFY(pub().endsWith(QStringLiteral("/12345678Z")));  // the client's public folder
    QCOMPARE(m_w->Lbldes->text(), QStringLiteral("Documentos del Nif 12345678Z - María Núñez"));
    QVERIFY(m_w->SSTab->tabBar()->isVisible());

    // Tab 1 is the private tree X. Its list shows nómina.pdf and its view hides the folder label.
    m_w->SSTab_Click(1);
    QCOMPARE(m_w->ArbolActivo, QStringLiteral("X"));
    QCOMPARE(nombres(m_w->ListV), QStringList{"nómina.pdf"});
    QVERIFY(!m_w->LblCarpeta->isVisible());
    m_w->SSTab_Click(0);
    QCOMPARE(m_w->ArbolActivo, QStringLiteral("P"));
    QVERIFY(m_w->LblCarpeta->isVisible());

    // General header and back
    m_w->CambiarVista(true);
    QCOMPARE(m_w->ArbolActivo, QStringLiteral("G"));
    QVERIFY(m_w->fraGeneral->isVisible());
    m_w->CambiarVista(false);
    QCOMPARE(m_w->ArbolActivo, QStringLiteral("P"));
}

// The public folder is set directly, without PrepararCarpetas, so there is no private folder. The
// tab bar is hidden and the private tree stays empty, yet P stays the active tree.
void TstFrmDocumentos::sinCarpetaPrivada()
{
    bv::ScriptedDialogs d;
    resetDocState();
    DocState.RutaDatos = m_tmp->path();
    DocState.LetraAplicacion = QStringLiteral("G");
    DocState.CarpetaPublica = m_tmp->path();
    m_w = new frmDocumentos;
    m_w->show();
    QVERIFY(!m_w->SSTab->tabBar()->isVisible());
    QCOMPARE(m_w->Treex->topLevelItemCount(), 0);
    QCOMPARE(m_w->ArbolActivo, QStringLiteral("P"));
}

// marcadas holds the indexes of the chkTipo boxes to click, patron the pattern PatronTipos then
// gives, and lista the names left in the list.
void TstFrmDocumentos::patron_data()
{
    QTest::addColumn<QList<int>>("marcadas");
    QTest::addColumn<QString>("patron");
    QTest::addColumn<QStringList>("lista");
    // With no box clicked, the pattern is *.* and even f, which has no dot, is listed.
    QTest::newRow("ninguna") << QList<int>{} << "*.*" << QStringList{"a.DOC", "b.pdf", "c.FDF", "d.txt", "e.tif", "f"};
    // Matching ignores case: *.Pdf;*.fdf keeps b.pdf and c.FDF.
    QTest::newRow("pdf") << QList<int>{1} << "*.Pdf;*.fdf" << QStringList{"b.pdf", "c.FDF"};
    // Boxes 0 to 3 give five patterns together, and f, which has no extension, is then left out.
    QTest::newRow("todas") << QList<int>{0, 1, 2, 3} << "*.Doc;*.Pdf;*.fdf;*.txt;*.tif"
                           << QStringList{"a.DOC", "b.pdf", "c.FDF", "d.txt", "e.tif"};
}

void TstFrmDocumentos::patron()
{
    QFETCH(QList<int>, marcadas);
    QFETCH(QString, patron);
    QFETCH(QStringList, lista);
    bv::ScriptedDialogs d;
    preparar(true);
    for (const char *n : {"a.DOC", "b.pdf", "c.FDF", "d.txt", "e.tif", "f"})
        QVERIFY(escribir(DocState.CarpetaGeneral + "/Modelos/" + n, "x"));
    // Opens Modelos, the only child of the general root, which now holds the six files.
    m_w->NodeClick(m_w->TreeGen, m_w->TreeGen->topLevelItem(0)->child(0));
    QCOMPARE(m_w->PatronTipos(), QStringLiteral("*.*"));  // greyed at load
    for (int i : marcadas) m_w->chkTipo[i]->click();
    QCOMPARE(m_w->PatronTipos(), patron);
    QCOMPARE(nombres(m_w->ListV), lista);
}

void TstFrmDocumentos::ordenPorFecha()
{
    bv::ScriptedDialogs d;
    preparar(true);
    const QString c = DocState.CarpetaGeneral;
    // Names and dates run in opposite orders, so name order and date order can be told apart.
    QVERIFY(escribir(c + "/z año viejo.pdf", "x"));
    QVERIFY(escribir(c + "/a año nuevo.pdf", "x"));
    fechar(c + "/z año viejo.pdf", QDateTime(QDate(2023, 12, 31), QTime(10, 0)));
    fechar(c + "/a año nuevo.pdf", QDateTime(QDate(2024, 1, 1), QTime(9, 0)));
    fechar(c + "/circular.pdf", QDateTime(QDate(2024, 6, 1), QTime(9, 0)));
    m_w->CargarFicheros();
    // After the reload the list is in name order.
    QCOMPARE(nombres(m_w->ListV), (QStringList{"a año nuevo.pdf", "circular.pdf", "z año viejo.pdf"}));
    // The first click on the date column puts the newest first: circular.pdf (June 2024), then a
    // año nuevo.pdf (1 January 2024), then z año viejo.pdf (31 December 2023). The second click
    // reverses the order.
    m_w->ColumnClick(2);
    QCOMPARE(nombres(m_w->ListV), (QStringList{"circular.pdf", "a año nuevo.pdf", "z año viejo.pdf"}));
    m_w->ColumnClick(2);
    QCOMPARE(nombres(m_w->ListV), (QStringList{"z año viejo.pdf", "a año nuevo.pdf", "circular.pdf"}));
    // Row 0 is then the oldest file, and its date shows as 31/12/23.
    QCOMPARE(m_w->ListV->model()->index(0, 2).data().toString(), QStringLiteral("31/12/23"));
}

void TstFrmDocumentos::borrarLasFilasElegidas()
{
    bv::ScriptedDialogs d;
    preparar(true);
    const QString c = DocState.CarpetaGeneral;
    int dia = 1;
    // The files are dated 1 to 5 March in this order, so the date sort does not follow the names.
    // circular.pdf keeps its write time and is expected first.
    for (const char *n : {"b.pdf", "a.pdf", "d.pdf", "c.pdf", "e.txt"}) {
        QVERIFY(escribir(c + '/' + n, "x"));
        fechar(c + '/' + n, QDateTime(QDate(2024, 3, dia++), QTime(9, 0)));
    }
    m_w->chkTipo[1]->click();  // only PDF: a filtered list
    m_w->ColumnClick(2);       // and sorted by date, newest first
    // e.txt is filtered out, and the other files run from 4 March down to 1 March.
    QCOMPARE(nombres(m_w->ListV), (QStringList{"circular.pdf", "c.pdf", "d.pdf", "a.pdf", "b.pdf"}));

    // nothing selected: nothing asked
    m_w->ListV->limpiarSeleccion();
    m_w->BorrarDocumentos();
    QVERIFY(d.messages.isEmpty());

    // Rows 2 and 4 of this filtered, sorted list are d.pdf and b.pdf, so the deletion has to map
    // display rows to the right files.
    m_w->ListV->seleccionar(2);
    m_w->ListV->seleccionar(4);
    // With answer 7 nothing is deleted: all seven entries stay (Modelos, circular.pdf, a.pdf to
    // d.pdf, and e.txt).
    d.messageAnswers << 7;
    m_w->BorrarDocumentos();
    QCOMPARE(d.texts(), QStringList{"¿ Desea borrar los ficheros seleccionados ?"});
    QCOMPARE(d.messages.first().flags, 292);
    QCOMPARE(contenido(c).size(), 7);

    d.clear();
    // With answer 6 the deletion goes ahead.
    d.messageAnswers << 6;
    m_w->BorrarDocumentos();
    QVERIFY(!QFileInfo::exists(c + "/d.pdf"));
    QVERIFY(!QFileInfo::exists(c + "/b.pdf"));
    QCOMPARE(contenido(c), (QStringList{"Modelos", "a.pdf", "c.pdf", "circular.pdf", "e.txt"}));
    // After the deletion the list is back in name order and still filtered to PDF.
    QCOMPARE(nombres(m_w->ListV), (QStringList{"a.pdf", "c.pdf", "circular.pdf"}));

    d.clear();
    d.messageAnswers << 6;
    m_w->ListV->seleccionarSolo(0);
    m_w->BorrarDocumentos();
    // With a single file selected, the question is in the singular.
    QCOMPARE(d.texts(), QStringList{"¿ Desea borrar el fichero seleccionado ?"});
    QVERIFY(!QFileInfo::exists(c + "/a.pdf"));
}

// boton is the object name of the picker's button: Cmdtras copies and cmdMover moves.
// quedanEnOrigen says whether the source files remain.
void TstFrmDocumentos::importar_data()
{
    QTest::addColumn<QString>("boton");
    QTest::addColumn<bool>("quedanEnOrigen");
    QTest::newRow("copiar") << "Cmdtras" << true;
    QTest::newRow("mover") << "cmdMover" << false;
}

void TstFrmDocumentos::importar()
{
    QFETCH(QString, boton);
    QFETCH(bool, quedanEnOrigen);
    bv::ScriptedDialogs d;
    preparar(false);
    const QString origen = m_tmp->path() + QStringLiteral("/escáner");
    // Each file holds its own name, so its size in bytes equals the length of the name.
    for (const char *n : {"uno ñ.pdf", "dos..doc", "tres.tif"}) QVERIFY(escribir(origen + '/' + n, n));
    QString etiqueta;
    bool sinElegir = false;
    // The picker runs through the modal seam: this lambda acts as the user while the dialog is
    // open.
    bv::docs::setEjecutorModal([&](QDialog &dlg) {
        auto *f = qobject_cast<FrmselFic *>(&dlg);
        QVERIFY(f);
        etiqueta = f->LblDocu->text();
        QVERIFY(f->Dir1->setPath(origen));
        // Worked: row 0 is dos..doc, and its size column reads 8, the length of "dos..doc".
        QCOMPARE(f->ListView1->topLevelItemCount(), 3);
        QCOMPARE(f->ListView1->topLevelItem(0)->text(0), QStringLiteral("dos..doc"));
        QCOMPARE(f->ListView1->topLevelItem(0)->text(1), QStringLiteral("8"));
        QCOMPARE(FrmselFic::IconoFichero(QStringLiteral("a.b.PDF")), 4);
        // nothing chosen: the message, and the dialog stays
        f->findChild<QAbstractButton *>(boton)->click();
        // With nothing selected, the button shows a message and the dialog stays open; sinElegir
        // records that it stayed open.
        sinElegir = f->isVisible();
        // Rows 0 and 1 are dos..doc and tres.tif; uno ñ.pdf, the third row, stays behind.
        f->ListView1->topLevelItem(0)->setSelected(true);
        f->ListView1->topLevelItem(1)->setSelected(true);
        f->findChild<QAbstractButton *>(boton)->click();
    });
    m_w->ImportarDocumentos();
    QVERIFY(sinElegir);
    QCOMPARE(d.texts(), QStringList{"Debe seleccionar al menos un archivo a copiar"});
    // The label names the public documents because preparar(false) leaves the public tree active.
    QCOMPARE(etiqueta, QStringLiteral("( Documentos Públicos )"));
    QCOMPARE(leer(pub() + "/dos..doc"), QByteArray("dos..doc"));
    QCOMPARE(leer(pub() + "/tres.tif"), QByteArray("tres.tif"));
    QVERIFY(!QFileInfo::exists(pub() + QStringLiteral("/uno ñ.pdf")));
    QCOMPARE(QFileInfo::exists(origen + "/dos..doc"), quedanEnOrigen);
    // The list is reloaded with the new files in name order.
    QCOMPARE(nombres(m_w->ListV), (QStringList{"contrato.doc", "dos..doc", "tres.tif"}));

    // again, onto the same names: No keeps both files
    d.clear();
    // After a move the sources are gone, so they are written again in order to import onto the
    // same names.
    if (!quedanEnOrigen) {
        QVERIFY(escribir(origen + "/dos..doc", "otro"));
        QVERIFY(escribir(origen + "/tres.tif", "otro"));
    }
    // Two answers of 7, one for each existing name, keep the copies already stored.
    d.messageAnswers << 7 << 7;
    bv::docs::setEjecutorModal([&](QDialog &dlg) {
        auto *f = qobject_cast<FrmselFic *>(&dlg);
        QVERIFY(f->Dir1->setPath(origen));
        f->ListView1->topLevelItem(0)->setSelected(true);
        f->ListView1->topLevelItem(1)->setSelected(true);
        f->findChild<QAbstractButton *>(boton)->click();
    });
    m_w->ImportarDocumentos();
    QCOMPARE(d.messages.size(), 2);
    QCOMPARE(d.messages.first().prompt, QStringLiteral("El fichero dos..doc ya existe.\n\n¿ Desea sobreescribirlo ?"));
    QCOMPARE(leer(pub() + "/dos..doc"), QByteArray("dos..doc"));
    // A refused file stays at the source, even when moving.
    QVERIFY(QFileInfo::exists(origen + "/dos..doc"));

    // the picker's exit: nothing happens
    d.clear();
    // Cmdsalir closes the picker with nothing done.
    bv::docs::setEjecutorModal([](QDialog &dlg) { dlg.findChild<QAbstractButton *>("Cmdsalir")->click(); });
    m_w->ImportarDocumentos();
    QVERIFY(d.messages.isEmpty());
}

// tecleado is what the user types into the box, and mensajes holds the texts shown, in order.
void TstFrmDocumentos::renombrar_data()
{
    QTest::addColumn<QString>("fichero");
    QTest::addColumn<QString>("tecleado");
    QTest::addColumn<QString>("resultado");  // empty: nothing renamed
    QTest::addColumn<QStringList>("mensajes");
    // A typed name without an extension takes the file's extension: "resumen ñ" becomes "resumen
    // ñ.pdf".
    QTest::newRow("conserva la extensión") << "informe.pdf" << "resumen ñ" << "resumen ñ.pdf" << QStringList{};
    // A typed extension that matches the file's, in any case, is kept as typed.
    QTest::newRow("extensión tecleada") << "informe.pdf" << "resumen.PDF" << "resumen.PDF" << QStringList{};
    // Any other ending gets the file's extension added: resumen.txt becomes resumen.txt.pdf.
    QTest::newRow("otra extensión") << "informe.pdf" << "resumen.txt" << "resumen.txt.pdf" << QStringList{};
    // The extension runs from the first dot. For acta.2024.pdf it is .2024.pdf; acta.2025.pdf does
    // not end with that, so it is added.
    QTest::newRow("dos extensiones") << "acta.2024.pdf" << "acta.2025.pdf" << "acta.2025.pdf.2024.pdf" << QStringList{};
    QTest::newRow("sin extensión") << "notas" << "nuevo" << "nuevo" << QStringList{};
    // Typing the same base name gives back the same file: no message is shown and the file stays.
    QTest::newRow("mismo nombre") << "informe.pdf" << "informe" << "informe.pdf" << QStringList{};
    // otro.pdf already exists, so the rename fails with two messages and both files keep their
    // contents.
    QTest::newRow("nombre existente") << "informe.pdf" << "otro" << ""
                                      << QStringList{"Error 58\nEl archivo ya existe", "No se ha podido cambiar el nombre del fichero"};
    QTest::newRow("vacío") << "informe.pdf" << "" << "" << QStringList{"Debe especificar un nombre."};
    // A path separator is refused before any rename is tried.
    QTest::newRow("con separador") << "informe.pdf" << "../fuera" << ""
                                   << QStringList{"El nombre no puede contener los caracteres / ni \\."};
}

// Each row writes its file and otro.pdf, then answers the rename dialog, an frmSelRuta, through
// the modal seam.
void TstFrmDocumentos::renombrar()
{
    QFETCH(QString, fichero);
    QFETCH(QString, tecleado);
    QFETCH(QString, resultado);
    QFETCH(QStringList, mensajes);
    bv::ScriptedDialogs d;
    preparar(true);
    const QString c = DocState.CarpetaGeneral;
    QVERIFY(escribir(c + '/' + fichero, "doc"));
    QVERIFY(escribir(c + "/otro.pdf", "otro"));
    m_w->CargarFicheros();
    QString mostrado;
    bv::docs::setEjecutorModal([&](QDialog &dlg) {
        auto *r = qobject_cast<frmSelRuta *>(&dlg);
        QVERIFY(r);
        mostrado = r->txtCarpeta->text();
        QCOMPARE(r->windowTitle(), QStringLiteral("Teclee el nuevo nombre del fichero"));
        r->txtCarpeta->setText(tecleado);
        QTest::keyClick(r->txtCarpeta, Qt::Key_Return);
        // A refused name leaves the dialog open, and Escape closes it so that the modal run
        // returns.
        if (r->isVisible()) QTest::keyClick(r->txtCarpeta, Qt::Key_Escape);  // refused: leave
    });
    m_w->CambiarNombreFichero(c, fichero);
    // The box starts with the name up to its first dot: acta.2024.pdf shows acta, and notas shows
    // notas.
    QCOMPARE(mostrado, fichero.left(fichero.indexOf('.') < 0 ? fichero.size() : fichero.indexOf('.')));
    QCOMPARE(d.texts(), mensajes);
    // otro.pdf never changes, not even in the row whose name collides with it.
    QCOMPARE(leer(c + "/otro.pdf"), QByteArray("otro"));
    if (resultado.isEmpty()) {
        QCOMPARE(leer(c + '/' + fichero), QByteArray("doc"));
    } else {
        QCOMPARE(leer(c + '/' + resultado), QByteArray("doc"));
        // The renamed file is left selected in the list.
        QCOMPARE(m_w->ListV->nombresSeleccionados(), QStringList{resultado});
        if (resultado != fichero) QVERIFY(!QFileInfo::exists(c + '/' + fichero));
    }
}

// Works in the public Facturas folder, which already holds 2024 from preparar.
void TstFrmDocumentos::anadirYBorrarCarpeta()
{
    bv::ScriptedDialogs d;
    preparar(false);
    QTreeWidgetItem *facturas = m_w->Tree->topLevelItem(0)->child(0);
    QCOMPARE(facturas->text(0), QStringLiteral("Facturas"));
    m_w->NodeClick(m_w->Tree, facturas);

    QString nombre = QStringLiteral("Trimestre ñ");
    QString apartado;
    bv::docs::setEjecutorModal([&](QDialog &dlg) {
        auto *p = qobject_cast<frmPideDato *>(&dlg);
        QVERIFY(p);
        apartado = p->LblCarpeta->text();
        // Creating with an empty name shows the message and keeps the dialog open.
        p->Cmdcrear->click();  // empty: refused, stays open
        QVERIFY(p->isVisible());
        p->txtCarpeta->setText(nombre);
        QTest::keyClick(p->txtCarpeta, Qt::Key_Return);
    });
    m_w->AnadirCarpeta();
    QCOMPARE(d.texts(), QStringList{"Debe especificar el Nombre de la Carpeta"});
    // The dialog's label shows the full path of the folder that will hold the new one.
    QCOMPARE(apartado, pub() + QStringLiteral("/Facturas"));
    QVERIFY(QFileInfo(pub() + QStringLiteral("/Facturas/Trimestre ñ")).isDir());
    // the folder stays current and the new folder is among its subfolders
    QCOMPARE(m_w->CarpetaActual, pub() + QStringLiteral("/Facturas"));
    QCOMPARE(hijos(m_w->NodoActual), (QStringList{"2024", "Trimestre ñ"}));

    // the same name again: reported, nothing made
    d.clear();
    bv::docs::setEjecutorModal([&](QDialog &dlg) {
        auto *p = qobject_cast<frmPideDato *>(&dlg);
        p->txtCarpeta->setText(nombre);
        p->Cmdcrear->click();
    });
    m_w->AnadirCarpeta();
    QCOMPARE(d.texts(), QStringList{"Ya existe una carpeta con el mismo nombre en el mismo directorio"});

    // ".." is refused by the dialog
    d.clear();
    nombre = QStringLiteral("..");
    bv::docs::setEjecutorModal([&](QDialog &dlg) {
        auto *p = qobject_cast<frmPideDato *>(&dlg);
        p->txtCarpeta->setText(nombre);
        p->Cmdcrear->click();
        QVERIFY(p->isVisible());
        // Cmdsalir ends the dialog after the refusal, so that AnadirCarpeta returns.
        p->Cmdsalir->click();
    });
    m_w->AnadirCarpeta();
    QCOMPARE(d.texts(), QStringList{"El nombre \"..\" no es válido."});

    // deleting: a folder holding an empty subfolder is not empty
    d.clear();
    // Answer 6 confirms the deletion, but Facturas is kept because it holds 2024 and Trimestre ñ.
    d.messageAnswers << 6;
    m_w->BorrarCarpeta();
    QCOMPARE(d.texts().size(), 2);
    // The question shows the folder under its tree label, "Documentos Públicos", with backslash
    // separators.
    QCOMPARE(d.texts().first(),
             QStringLiteral("¿ Desea borrar el apartado seleccionado ?\n\nDocumentos Públicos\\Facturas"));
    QCOMPARE(d.texts().last(), QStringLiteral("Imposible borrar el apartado. NO está vacío"));
    QVERIFY(QFileInfo(pub() + QStringLiteral("/Facturas")).isDir());

    // an empty folder goes; its parent becomes current
    d.clear();
    // nodoPorClave finds the node whose key is that path, and clicking the node makes that folder
    // current.
    m_w->NodeClick(m_w->Tree, bv::docs::nodoPorClave(m_w->Tree, pub() + QStringLiteral("/Facturas/Trimestre ñ")));
    d.messageAnswers << 6;
    m_w->BorrarCarpeta();
    QVERIFY(!QFileInfo::exists(pub() + QStringLiteral("/Facturas/Trimestre ñ")));
    QCOMPARE(m_w->CarpetaActual, pub() + QStringLiteral("/Facturas"));
    QCOMPARE(claveNodo(m_w->Tree->currentItem()), pub() + QStringLiteral("/Facturas"));
    QCOMPARE(hijos(m_w->NodoActual), QStringList{"2024"});
}

void TstFrmDocumentos::carpetaDelSistema()
{
    bv::ScriptedDialogs d;
    preparar(false);
    // a folder named like the company's NIF inside a user folder
    QVERIFY(QDir().mkpath(pub() + QStringLiteral("/Facturas/B11111111x")));
    // The private folder gets a subfolder named exactly like the company NIF.
    QVERIFY(QDir().mkpath(DocState.CarpetaPrivada + QStringLiteral("/B11111111")));
    m_w->SSTab_Click(1);
    // IniciarArbol rebuilds the private tree after that folder was made.
    IniciarArbol(m_w->Treex);
    QTreeWidgetItem *raiz = m_w->Treex->topLevelItem(0);
    // the company NIF folder never shows in a tree; a node of that text would be refused
    QCOMPARE(raiz->childCount(), 0);
    // No node shows that folder, so the root's text is set to the NIF to reach the refusal, which
    // names the folder by that text.
    raiz->setText(0, DocState.NifEmpresa);
    m_w->NodeClick(m_w->Treex, raiz);
    m_w->BorrarCarpeta();
    QCOMPARE(d.texts(), QStringList{"NO se puede borrar la carpeta B11111111\n\nEs una carpeta del sistema"});
}

// The templates live in PlantillasDoc under the store root, and only the kinds whose template is
// found are offered.
void TstFrmDocumentos::nuevoDocumento()
{
    bv::ScriptedDialogs d;
    preparar(true);
    const QString plantillas = RaizAlmacen(DocState.RutaDatos) + QStringLiteral("/PlantillasDoc");
    QVERIFY(escribir(plantillas + "/Plantilla.txt", "texto"));
    // The upper-case .XLS template still serves the xls kind.
    QVERIFY(escribir(plantillas + "/Plantilla.XLS", "hoja"));
    QVERIFY(escribir(DocState.CarpetaGeneral + "/informe.xls", "ya estaba"));
    QList<bool> habilitados;
    int intentos = 0;
    bv::docs::setEjecutorModal([&](QDialog &dlg) {
        auto *c = qobject_cast<frmCreaDoc *>(&dlg);
        QVERIFY(c);
        habilitados.clear();
        // Records which kinds are enabled. With these two templates, kinds 0 and 2 are expected.
        for (QRadioButton *b : c->Documento) habilitados << b->isEnabled();
        c->Documento[2]->setChecked(true);
        c->Documento[2]->setFocus();
        c->txtNomFic->setText(QStringLiteral("informe"));
        // informe.xls already exists, so the message is shown and the box is filled in with the
        // full name.
        c->Cmdcrear->click();  // exists: the dialog stays with the full name
        QVERIFY(c->isVisible());
        QCOMPARE(c->txtNomFic->text(), QStringLiteral("informe.xls"));
        c->txtNomFic->setText(QStringLiteral("presupuesto Núñez"));
        ++intentos;
        // Return creates the file from the template. intentos confirms the lambda ran once,
        // because the refusal kept the same dialog open.
        QTest::keyClick(c->txtNomFic, Qt::Key_Return);
    });
    m_w->NuevoDocumento();
    QCOMPARE(intentos, 1);
    QCOMPARE(habilitados, (QList<bool>{true, false, true, false, false, false, false}));
    QCOMPARE(d.texts(), QStringList{"Ya existe un fichero con el mismo nombre."});
    // The new file is a copy of Plantilla.XLS, and the informe.xls already there is untouched.
    QCOMPARE(leer(DocState.CarpetaGeneral + QStringLiteral("/presupuesto Núñez.xls")), QByteArray("hoja"));
    QCOMPARE(leer(DocState.CarpetaGeneral + "/informe.xls"), QByteArray("ya estaba"));
    QCOMPARE(m_w->ListV->nombresSeleccionados(), QStringList{QStringLiteral("presupuesto Núñez.xls")});
    // and opened with its program
    QTRY_COMPARE(bv::test::recordedLine(m_registro), DocState.CarpetaGeneral + QStringLiteral("/presupuesto Núñez.xls"));

    // the chosen kind's template goes away while the dialog is open: which one, and where
    d.clear();
    bv::docs::setEjecutorModal([&](QDialog &dlg) {
        auto *c = qobject_cast<frmCreaDoc *>(&dlg);
        // Removing Plantilla.txt while the dialog is open makes creating the chosen txt kind fail.
        // Two messages follow: one naming the template and its folder, and one general failure.
        QVERIFY(QFile::remove(plantillas + "/Plantilla.txt"));
        c->txtNomFic->setText(QStringLiteral("nota"));
        c->Cmdcrear->click();
    });
    m_w->NuevoDocumento();
    QCOMPARE(d.texts(), (QStringList{"No se encuentra la plantilla Plantilla.txt en la carpeta " + plantillas + ".",
                                     "No se ha podido crear el fichero."}));
    QVERIFY(!QFileInfo::exists(DocState.CarpetaGeneral + "/nota.txt"));

    // kinds without their template are not offered (the first one that has it is chosen);
    // without the templates folder none is, and each says where its template was looked for
    for (const bool carpeta : {true, false}) {
        // With only Plantilla.XLS left, kind 2 is the only kind enabled and it is chosen. With the
        // folder gone, no kind is enabled, the choice stays txt, and creation fails.
        if (!carpeta) QVERIFY(QDir(plantillas).removeRecursively());
        d.clear();
        QString tipo, consejo;
        bv::docs::setEjecutorModal([&](QDialog &dlg) {
            auto *c = qobject_cast<frmCreaDoc *>(&dlg);
            habilitados.clear();
            for (QRadioButton *b : c->Documento) habilitados << b->isEnabled();
            tipo = c->tipoElegido();
            consejo = c->Documento[0]->toolTip();
            c->txtNomFic->setText(QStringLiteral("nota"));
            c->Cmdcrear->click();
        });
        m_w->NuevoDocumento();
        QCOMPARE(habilitados, (QList<bool>{false, false, carpeta, false, false, false, false}));
        // The tooltip of a disabled kind gives the full path where its template was looked for.
        QCOMPARE(consejo, QStringLiteral("No se encuentra la plantilla ") + plantillas + QStringLiteral("/Plantilla.txt"));
        QCOMPARE(tipo, carpeta ? QStringLiteral("xls") : QStringLiteral("txt"));
        if (carpeta) {
            QVERIFY(d.texts().isEmpty());
            QCOMPARE(leer(DocState.CarpetaGeneral + "/nota.xls"), QByteArray("hoja"));
        } else {
            QCOMPARE(d.texts().first(), "No se encuentra la plantilla Plantilla.txt en la carpeta " + plantillas + ".");
            QVERIFY(!QFileInfo::exists(DocState.CarpetaGeneral + "/nota.txt"));
        }
    }

    // the window's close box is a way out like "Salir": nothing is opened or reported
    d.clear();
    // Closing the dialog's window ends it the same way as Salir.
    bv::docs::setEjecutorModal([](QDialog &dlg) { dlg.close(); });
    m_w->NuevoDocumento();
    QVERIFY(d.messages.isEmpty());
}

void TstFrmDocumentos::exportar()
{
    bv::ScriptedDialogs d;
    preparar(true);
    const QString c = DocState.CarpetaGeneral;
    // The destination already holds c.pdf.
    const QString destino = m_tmp->path() + QStringLiteral("/exportación");
    QVERIFY(QDir().mkpath(destino));
    for (const char *n : {"a.pdf", "b ñ.pdf", "c.pdf"}) QVERIFY(escribir(c + '/' + n, n));
    QVERIFY(escribir(destino + "/c.pdf", "ya estaba"));
    m_w->CargarFicheros();

    // nothing selected: nothing copied, and said so
    m_w->ListV->limpiarSeleccion();
    // The folder chooser is answered through the dialog seam, and folderTitles records its title.
    d.folderAnswers << destino;
    m_w->ExportarFicheros();
    // The chooser is asked first, and only then is the empty selection reported.
    QCOMPARE(d.texts(), QStringList{"No hay ningún fichero seleccionado: no se ha copiado nada."});
    QCOMPARE(d.folderTitles, QStringList{"Carpeta de Exportación:"});

    d.clear();
    for (int i = 0; i < 3; ++i) m_w->ListV->seleccionar(i);
    d.folderAnswers << destino;
    m_w->ExportarFicheros();
    // Worked: three files are selected and c.pdf already exists at the destination, so two are
    // copied and c.pdf is listed as not copied, keeping its old content.
    QCOMPARE(d.texts(), QStringList{"Ficheros copiados: 2\n\nNo se han copiado (ya existen en la carpeta de destino o "
                                    "no se encuentran):\nc.pdf"});
    QCOMPARE(leer(destino + "/a.pdf"), QByteArray("a.pdf"));
    QCOMPARE(leer(destino + QStringLiteral("/b ñ.pdf")), QByteArray("b ñ.pdf"));
    QCOMPARE(leer(destino + "/c.pdf"), QByteArray("ya estaba"));

    // cancelled chooser: nothing at all
    d.clear();
    // An empty answer means the chooser was cancelled: no message follows.
    d.folderAnswers << QString();
    m_w->ExportarFicheros();
    QVERIFY(d.messages.isEmpty());
}

void TstFrmDocumentos::buscarYSalir()
{
    bv::ScriptedDialogs d;
    preparar(true);
    const QString c = DocState.CarpetaGeneral;
    for (const char *n : {"acta.pdf", "Informe 2024.doc", "modelo 303.pdf"}) QVERIFY(escribir(c + '/' + n, "x"));
    m_w->CargarFicheros();
    QVERIFY(m_w->txtBus->isEnabled());
    // "%2024%" loses its final % in the box and selects the file whose name contains 2024.
    m_w->txtBus->setText(QStringLiteral("%2024%"));
    m_w->BuscarTecleado();
    QCOMPARE(m_w->txtBus->text(), QStringLiteral("%2024"));
    QCOMPARE(m_w->ListV->nombresSeleccionados(), QStringList{"Informe 2024.doc"});
    m_w->txtBus->setText(QStringLiteral("MOD"));
    // Matching ignores case: MOD selects modelo 303.pdf.
    m_w->BuscarTecleado();
    QCOMPARE(m_w->ListV->nombresSeleccionados(), QStringList{"modelo 303.pdf"});
    QTest::keyClick(m_w->txtBus, Qt::Key_Return);  // opens the selected document
    QTRY_COMPARE(bv::test::recordedLine(m_registro), c + QStringLiteral("/modelo 303.pdf"));

    // an empty folder: search box emptied and off, document buttons off, new document on
    m_w->NodeClick(m_w->TreeGen, m_w->TreeGen->topLevelItem(0)->child(0));
    // Modelos is empty.
    QVERIFY(!m_w->txtBus->isEnabled());
    QVERIFY(m_w->txtBus->text().isEmpty());
    for (int b : {2, 4, 5, 7}) QVERIFY(!m_w->botonesDoc[b]->isEnabled());
    QVERIFY(m_w->botonesDoc[1]->isEnabled());
    QVERIFY(m_w->botonesDoc[9]->isEnabled());

    // QSignalSpy counts the salir emissions; Escape in the list emits it exactly once.
    QSignalSpy salir(m_w, &frmDocumentos::salir);
    QTest::keyClick(m_w->ListV, Qt::Key_Escape);
    QCOMPARE(salir.size(), 1);
}

void TstFrmDocumentos::traduccion()
{
    bv::ScriptedDialogs d;
    const QString ini = m_tmp->path() + QStringLiteral("/VerodUdu.ini");
    // The file uses CRLF line ends and one section per window, and the [modulos] value is padded
    // with blanks.
    QVERIFY(escribir(ini, "[frmDocumentos]\r\nTooldocu5=$Exportar a otra carpeta\r\nListV#2=Documento\r\n"
                          "[FRMCREADOC]\r\nDocumento#1=Word\r\nCMDCREAR=C&rear ya\r\n"
                          "[modulos]\r\n.id4=  No est\xe1""  \r\n"));
    preparar(true);
    // The window reads the language file when it is built, so it is rebuilt after FicheroIdioma is
    // set.
    delete m_w;
    DocState.FicheroIdioma = ini;
    m_w = new frmDocumentos;
    m_w->show();
    // The leading $ of the Tooldocu5 value does not appear in the tooltip.
    QCOMPARE(m_w->botonesDoc[5]->toolTip(), QStringLiteral("Exportar a otra carpeta"));
    // Button 4 is absent from the file, so it keeps its own tooltip.
    QCOMPARE(m_w->botonesDoc[4]->toolTip(), QStringLiteral("Abrir Documento"));
    // ListV#2 names header column 1.
    QCOMPARE(m_w->ListV->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Documento"));

    // Deleting a missing file shows the [modulos] text with its padding trimmed.
    BorrarFichero(QStringLiteral("no hay.pdf"), DocState.CarpetaGeneral);
    QCOMPARE(d.texts(), QStringList{QStringLiteral("No está")});

    bool exportado = false;
    bv::docs::setEjecutorModal([&](QDialog &dlg) {
        auto *c = qobject_cast<frmCreaDoc *>(&dlg);
        QCOMPARE(c->Documento[1]->text(), QStringLiteral("Word"));
        QCOMPARE(c->Cmdcrear->caption(), QStringLiteral("C&rear ya"));
        c->activateWindow();
        // The dialog is made the active window so that the F9 key reaches it.
        QApplication::setActiveWindow(c);
        QTest::keyClick(c->txtNomFic, Qt::Key_F9);
        exportado = true;
        c->Cmdsalir->click();
    });
    m_w->NuevoDocumento();
    QVERIFY(exportado);
    const QByteArray escrito = leer(ini);
    // F9 writes the dialog's texts into the file: Documento#0 is added, and the create button's
    // entry is either kept as it was or rewritten as Cmdcrear=&Crear.
    QVERIFY(escrito.contains("Documento#0=Bloc de notas"));
    QVERIFY(escrito.contains("Cmdcrear=&Crear") || escrito.contains("CMDCREAR=C&rear ya"));
    // Cleared so that later tests do not load this file.
    DocState.FicheroIdioma.clear();
}

// F9 before the language file exists: it is made beside the program with the dialog's texts,
// and the message says where; a folder that takes no file is told, naming the file.
void TstFrmDocumentos::f9SinFicheroDeIdioma_data()
{
    // dialogo picks the command whose dialog receives F9, and escribible says whether the program
    // folder accepts new files.
    QTest::addColumn<QString>("dialogo");
    QTest::addColumn<bool>("escribible");
    QTest::addColumn<QString>("clave");  // a key the file must hold afterwards
    QTest::newRow("nueva carpeta") << "frmPideDato" << true << "Cmdcrear=&Crear";
    QTest::newRow("nuevo documento") << "frmCreaDoc" << true << "Documento#0=Bloc de notas";
    QTest::newRow("carpeta del programa de solo lectura") << "frmPideDato" << false << "";
}

// The install folder points at a fresh programa folder and no language file is set, so F9 has to
// create VerodUdu.ini there.
void TstFrmDocumentos::f9SinFicheroDeIdioma()
{
    QFETCH(QString, dialogo);
    QFETCH(bool, escribible);
    QFETCH(QString, clave);
    bv::ScriptedDialogs d;
    preparar(true);
    const QString programa = m_tmp->path() + QStringLiteral("/programa");
    QVERIFY(QDir().mkpath(programa));
    bv::paths::setInstallFolder(programa);
    const QString ini = programa + QStringLiteral("/VerodUdu.ini");
    // The folder is made read-only for the last row; the row is skipped where the file system does
    // not allow that.
    if (!escribible && !soloLectura(programa, true)) QSKIP("this file system cannot make a folder read-only here");
    QVERIFY(DocState.FicheroIdioma.isEmpty());
    bv::docs::setEjecutorModal([&](QDialog &dlg) {
        QApplication::setActiveWindow(&dlg);
        // F9 is pressed in the dialog's text box: txtNomFic in frmCreaDoc, txtCarpeta in
        // frmPideDato.
        QWidget *caja = dlg.findChild<QWidget *>(dialogo == "frmCreaDoc" ? "txtNomFic" : "txtCarpeta");
        QVERIFY(caja);
        caja->setFocus();
        QTest::keyClick(caja, Qt::Key_F9);
        dlg.findChild<QAbstractButton *>("Cmdsalir")->click();
    });
    if (dialogo == "frmCreaDoc")
        m_w->NuevoDocumento();
    else
        m_w->AnadirCarpeta();
    // Write access and the install folder are restored before the checks, which return on their
    // first failure and would otherwise leave them changed.
    if (!escribible) soloLectura(programa, false);
    bv::paths::setInstallFolder(QString());
    const QString fichero = DocState.FicheroIdioma;
    // FicheroIdioma is read and then cleared before the checks, for the same reason.
    DocState.FicheroIdioma.clear();
    QCOMPARE(d.texts().size(), 1);
    if (escribible) {
        QCOMPARE(d.texts().first(), "Los textos de la ventana se han escrito en el fichero de idioma " + ini + ".");
        QCOMPARE(fichero, ini);
        // If the key is missing, the file's text is printed with the failure.
        QVERIFY2(leer(ini).contains(clave.toUtf8()), leer(ini).constData());
    } else {
        QVERIFY2(d.texts().first().startsWith("No se han podido escribir los textos de la ventana en el fichero de idioma "
                                              + ini + ". ["),
                 qPrintable(d.texts().first()));
        // A failed write leaves FicheroIdioma empty and makes no file.
        QVERIFY(fichero.isEmpty());
        QVERIFY(!QFileInfo::exists(ini));
    }
}

namespace {
// Counts the progress windows shown.
class Contador : public QObject
{
public:
    int mostradas = 0;
    // Counts the Show events of Frmprogre windows, and returns false so that every event still
    // goes on to its target.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && qobject_cast<Frmprogre *>(o)) ++mostradas;
        return false;
    }
};
} // namespace

void TstFrmDocumentos::ventanaDeProgreso_data()
{
    QTest::addColumn<int>("ficheros");
    QTest::addColumn<int>("ventanas");
    // 30 files load without a progress window; 31 files show one.
    QTest::newRow("30") << 30 << 0;
    QTest::newRow("31") << 31 << 1;
}

void TstFrmDocumentos::ventanaDeProgreso()
{
    QFETCH(int, ficheros);
    QFETCH(int, ventanas);
    bv::ScriptedDialogs d;
    preparar(true);
    // circular.pdf is removed so that the folder holds exactly the given number of files.
    QVERIFY(QFile::remove(DocState.CarpetaGeneral + "/circular.pdf"));
    for (int i = 0; i < ficheros; ++i)
        QVERIFY(escribir(DocState.CarpetaGeneral + QStringLiteral("/f%1.pdf").arg(i), "x"));
    Contador c;
    // The filter is installed on the application so that the Show events of every window pass
    // through it.
    qApp->installEventFilter(&c);
    m_w->CargarFicheros();
    qApp->removeEventFilter(&c);
    QCOMPARE(c.mostradas, ventanas);
    QCOMPARE(m_w->ListV->count(), ficheros);
    // If a progress window was made, it is hidden again after the load.
    QVERIFY(!Frmprogre::current() || !Frmprogre::current()->isVisible());
}

void TstFrmDocumentos::correoIlegible()
{
    bv::ScriptedDialogs d;
    bv::docs::EnlacesDocumentos e;
    // The mail-config hook throws while the window loads. It is installed before preparar, which
    // builds the window, and cleared right after.
    e.CargarConfCorreo = [](frmDocumentos &) { throw BvError(-2147467259, QStringLiteral("x"), QStringLiteral("Sin servidor")); };
    bv::docs::instalarEnlacesDocumentos(e);
    preparar(true);
    bv::docs::instalarEnlacesDocumentos({});
    // The error's description is shown, the file list still loads, and the mail button stays off.
    QCOMPARE(d.texts(), QStringList{"Sin servidor"});
    QCOMPARE(nombres(m_w->ListV), QStringList{"circular.pdf"});  // the load went on
    QVERIFY(!m_w->botonesDoc[7]->isEnabled());
}

void TstFrmDocumentos::sinBasesDeDatos_data()
{
    // servidor is the server name used in the connection strings. mensaje is the exact text
    // expected, or empty to check only that the text names the machine.
    QTest::addColumn<QString>("servidor");
    QTest::addColumn<QString>("mensaje");
    QTest::newRow("instancia sin las bases adjuntas")
        << ".\\PRUEBA"
        << "Las bases de datos de la instalación todavía no están preparadas en el servidor .\\PRUEBA: el Gestor "
           "de aplicaciones las prepara en su primer arranque.\n\nInicie primero el Gestor de aplicaciones y "
           "vuelva a abrir después la gestión documental.";
    QTest::newRow("servidor de otro equipo") << "OTRO\\PRUEBA" << "";
}

// Started before the manager's first start, the installation's databases are not on the
// server yet: the window says, once and without an error number, to start the manager
// first. A server that does not answer is told by its own description.
void TstFrmDocumentos::sinBasesDeDatos()
{
    QFETCH(QString, servidor);
    QFETCH(QString, mensaje);
    // The previous DEDAZIRE_DIR is saved so it can be put back once the window is built.
    const QByteArray fijoAntes = qgetenv("DEDAZIRE_DIR");
    qputenv("DEDAZIRE_DIR", (m_tmp->path() + "/dedazire").toUtf8());
    // The embedded engine gets an instance .\PRUEBA created with master only, while the window's
    // connection strings ask for Empresas.
    bv::db::setEngineKind(bv::db::EngineKind::Embedded);
    bv::db::engine().closeAll();
    bv::db::engine().createInstance(bv::ConnectionString::parse(CadenaConexion(".\\PRUEBA", "S", "master")));
    bv::documentos::instalarEnlaces();
    bv::ScriptedDialogs d;
    resetDocState();
    DocState.RutaDatos = m_tmp->path();
    DocState.LetraAplicacion = QStringLiteral("F");  // the invoicing register is read at load too
    DocState.SoloGenerales = true;
    DocState.NomServidor = servidor;
    DocState.AutenSql = QStringLiteral("S");
    DocState.CadenaPrincipal = DocState.CadenaEmpresa = CadenaConexion(servidor, "S", "Empresas");
    QVERIFY(PrepararCarpetas());
    m_w = new frmDocumentos;
    m_w->show();
    // The links, the open connections and the environment are put back before the checks, which
    // return on their first failure.
    bv::docs::instalarEnlacesDocumentos({});
    bv::db::engine().closeAll();
    qputenv("DEDAZIRE_DIR", fijoAntes);
    QCOMPARE(d.texts().size(), 1);
    const QString texto = d.texts().first();
    // Neither row's message shows the error number.
    QVERIFY2(!texto.contains("2147467259"), qPrintable(texto));
    // section takes the machine part of the name, giving OTRO from OTRO\PRUEBA.
    if (mensaje.isEmpty())
        QVERIFY2(texto.contains(servidor.section('\\', 0, 0)), qPrintable(texto));
    else
        QCOMPARE(texto, mensaje);
    QVERIFY(m_w->isVisible());  // the window still opens
}

QTEST_MAIN(TstFrmDocumentos)
#include "tst_frmdocumentos.moc"
