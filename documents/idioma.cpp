/*
 * Translates window texts through an INI language file whose path is held in
 * DocState.FicheroIdioma. Each form is a section named after its objectName, and each named child
 * gives one key. TraducirFormulario walks a form's children and, by kind, either writes the
 * current texts to the file (aplicar false, used by ExportarTextos) or reads and applies the
 * stored ones (aplicar true), keeping the current text where the file has none. CargarIdioma
 * chooses the file, and Traducir returns one text with a default.
 */
#include "idioma.h"

#include "bverror.h"
#include "controles.h"
#include "docstate.h"
#include "ficini.h"
#include "mensajes.h"
#include "paths.h"
#include "rejilla.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>
#include <QWidget>

namespace {

QString seccion(const QWidget *form)
{
    // A null form reads and writes the "modulos" section.
    return form ? form->objectName() : QStringLiteral("modulos");
}

QString leer(const QWidget *form, const QString &clave)
{
    // Values are trimmed, so a value of only spaces counts as no translation.
    return LeerIni(seccion(form), clave, DocState.FicheroIdioma).trimmed();
}

bool enMenu(const QAction *a)
{
    // An action counts only when it is attached to a menu or menu bar. Actions that appear only in
    // toolbars are left to barra.
    const auto asociados = a->associatedObjects();
    for (const QObject *o : asociados) {
        if (qobject_cast<const QMenu *>(o) || qobject_cast<const QMenuBar *>(o))
            return true;
    }
    return false;
}

// A text of one control kind: how to read it and how to set it.
struct Texto
{
    std::function<QString()> leer;
    std::function<void(const QString &)> poner;
};

// The single-text kinds, in the order they are tested.
bool textoSimple(QObject *o, Texto &t)
{
    // The first matching kind wins, so the order of these tests decides which text a control is
    // keyed on.
    if (auto *g = qobject_cast<QGroupBox *>(o)) {
        t = {[g] { return g->title(); }, [g](const QString &s) { g->setTitle(s); }};
        return true;
    }
    if (auto *l = qobject_cast<QLabel *>(o)) {
        // A label showing a pixmap or movie gives false. It matches no later kind either, so it is
        // skipped.
        if (!l->pixmap().isNull() || l->movie())
            return false;  // a picture
        t = {[l] { return l->text(); }, [l](const QString &s) { l->setText(s); }};
        return true;
    }
    // Only radio buttons, push buttons and PictureButton are covered. Check boxes and other button
    // kinds are not translated.
    if (qobject_cast<QRadioButton *>(o) || qobject_cast<QPushButton *>(o) ||
        qobject_cast<bv::PictureButton *>(o)) {
        auto *b = static_cast<QAbstractButton *>(o);
        t = {[b] { return b->text(); }, [b](const QString &s) { b->setText(s); }};
        return true;
    }
    if (auto *a = qobject_cast<QAction *>(o)) {
        if (!enMenu(a))
            return false;
        t = {[a] { return a->text(); }, [a](const QString &s) { a->setText(s); }};
        return true;
    }
    // This is tested before the QLineEdit case, so a TextField is keyed on its help text rather
    // than its tooltip.
    if (auto *f = qobject_cast<bv::TextField *>(o)) {
        t = {[f] { return f->textoAyuda(); }, [f](const QString &s) { f->setTextoAyuda(s); }};
        return true;
    }
    if (auto *e = qobject_cast<QLineEdit *>(o)) {
        t = {[e] { return e->toolTip(); }, [e](const QString &s) { e->setToolTip(s); }};
        return true;
    }
    return false;
}

void unTexto(QWidget *form, const QString &clave, const Texto &t, bool aplicar)
{
    if (!aplicar) {
        GrabarTraduccion(form, clave, t.leer());
        return;
    }
    const QString traducido = leer(form, clave);
    // An empty or missing entry leaves the control's current text in place.
    if (!traducido.isEmpty())
        t.poner(traducido);
}

void barra(QWidget *form, QToolBar *bar, bool aplicar)
{
    int n = 0;
    // Icon-only toolbars export an empty caption before the "$", so only the tip is written.
    const bool conTexto = bar->toolButtonStyle() != Qt::ToolButtonIconOnly;
    const auto acciones = bar->actions();
    for (QAction *a : acciones) {
        if (a->isSeparator())
            continue;
        // Keys number the non-separator actions from 1 after the toolbar's name, such as "tbDocs1"
        // and "tbDocs2". Adding or removing an action shifts the keys of those after it.
        const QString clave = bar->objectName() + QString::number(++n);
        if (!aplicar) {
            GrabarTraduccion(form, clave,
                             (conTexto ? a->text() : QString()) + QLatin1Char('$') + a->toolTip());
            continue;
        }
        const QString traducido = leer(form, clave);
        if (traducido.isEmpty())
            continue;
        // "caption$tip"; "$tip" changes the tip only; with no "$" the whole value is the caption.
        const qsizetype p = traducido.indexOf(QLatin1Char('$'));
        if (p < 0) {
            a->setText(traducido);
            continue;
        }
        if (p > 0)
            a->setText(traducido.left(p));
        // For example, "Abrir$Abre el documento" sets both texts, while "$Abre el documento" sets
        // only the tip.
        a->setToolTip(traducido.mid(p + 1));
    }
}

void columnas(QWidget *form, QAbstractItemView *vista, bool aplicar)
{
    QAbstractItemModel *m = vista->model();
    if (!m)
        return;
    auto *rejilla = qobject_cast<bv::Rejilla *>(vista);
    const int n = rejilla ? rejilla->columnCountGrid() : m->columnCount();
    for (int c = 0; c < n; ++c) {
        // A Rejilla keys on its column's data field plus a zero-based index. Other views use their
        // own name plus a one-based index, so a view's first column is "lista#1".
        const QString clave = rejilla ? rejilla->columnDataField(c) + QLatin1Char('#') + QString::number(c)
                                      : vista->objectName() + QLatin1Char('#') + QString::number(c + 1);
        const QString actual =
            rejilla ? rejilla->columnCaption(c) : m->headerData(c, Qt::Horizontal).toString();
        if (!aplicar) {
            GrabarTraduccion(form, clave, actual);
            continue;
        }
        const QString traducido = leer(form, clave);
        if (traducido.isEmpty())
            continue;
        // A Rejilla also receives the text in CaptionRole, besides the plain display header set
        // next.
        if (rejilla)
            m->setHeaderData(c, Qt::Horizontal, traducido, bv::CaptionRole);
        m->setHeaderData(c, Qt::Horizontal, traducido);
    }
}

bool tieneCabecera(QAbstractItemView *v)
{
    if (auto *t = qobject_cast<QTreeView *>(v))
        return !t->isHeaderHidden();
    // A table counts when its header is visible. A Rejilla counts even with the header hidden.
    if (auto *t = qobject_cast<QTableView *>(v))
        return t->horizontalHeader()->isVisible() || qobject_cast<bv::Rejilla *>(v);
    return false;
}

} // namespace

void CargarIdioma()
{
    // The path is cleared first, so with no file present Traducir returns defaults and
    // TraducirFormulario does nothing.
    DocState.FicheroIdioma.clear();
    const QString ruta =
        bv::paths::findNoCase(bv::paths::installFolder(), QStringLiteral("VerodUdu.ini"));
    if (QFileInfo(ruta).isFile())
        DocState.FicheroIdioma = ruta;
}

void ExportarTextos(QWidget *form)
{
    const QString antes = DocState.FicheroIdioma;
    // Export may target the install-folder file even when it does not exist yet. A failure
    // restores the old path further down.
    if (DocState.FicheroIdioma.isEmpty())
        DocState.FicheroIdioma =
            bv::paths::findNoCase(bv::paths::installFolder(), QStringLiteral("VerodUdu.ini"));
    const QString fichero = QDir::toNativeSeparators(DocState.FicheroIdioma);
    try {
        // The profile writer reports no failure of its own: the file must take a write first.
        // (it is replaced whole: its folder must take a new file too).
        const QFileInfo carpeta(QFileInfo(DocState.FicheroIdioma).absolutePath());
        if (!carpeta.isDir() || !carpeta.isWritable())
            throw BvError(75, QStringLiteral("VuDav"),
                          QStringLiteral("No se puede escribir en la carpeta ")
                              + QDir::toNativeSeparators(carpeta.absoluteFilePath()));
        QFile f(DocState.FicheroIdioma);
        // Opening with ReadWrite creates the file when it is missing. After this step the file
        // exists even if the export fails later.
        if (!f.open(QIODevice::ReadWrite))
            throw BvError(75, QStringLiteral("VuDav"), f.errorString());
        f.close();
        TraducirFormulario(form, false);
    } catch (const BvError &e) {
        // The old path is restored only when no file was created. Otherwise the new path stays in
        // use.
        if (!QFileInfo::exists(DocState.FicheroIdioma))
            DocState.FicheroIdioma = antes;
        MostrarMensaje(QStringLiteral("No se han podido escribir los textos de la ventana en el fichero de "
                                      "idioma %1. [%2]")
                           .arg(fichero, e.descripcion()),
                       16, QString(), true, 0);
        return;
    }
    MostrarMensaje(QStringLiteral("Los textos de la ventana se han escrito en el fichero de idioma %1.")
                       .arg(fichero),
                   64, QString(), true, 0);
}

QString IndiceControl(const QObject *control)
{
    if (!control)
        return {};
    bool ok = false;
    const int i = control->property("Index").toInt(&ok);
    // A missing, non-integer or negative Index property gives an empty string, so the key gets no
    // "#" suffix.
    return ok && i >= 0 ? QString::number(i) : QString();
}

void GrabarTraduccion(const QWidget *form, const QString &clave, const QString &texto)
{
    // Empty texts are never written, so an existing entry for that key is left untouched.
    if (!texto.isEmpty())
        GrabarIni(seccion(form), clave, texto, DocState.FicheroIdioma);
}

QString Traducir(const QWidget *form, const QString &defecto, const QString &clave)
{
    if (DocState.FicheroIdioma.isEmpty())
        return defecto;
    const QString t = leer(form, clave);
    return t.isEmpty() ? defecto : t;
}

void TraducirFormulario(QWidget *form, bool aplicar)
{
    if (DocState.FicheroIdioma.isEmpty() || !form)
        return;
    const auto hijos = form->findChildren<QObject *>();
    for (QObject *o : hijos) {
        const QString nombre = o->objectName();
        // Objects with no name and Qt's internal children (the "qt_" prefix) get no key.
        if (nombre.isEmpty() || nombre.startsWith(QLatin1String("qt_")))
            continue;
        QString clave = nombre;
        const QString indice = IndiceControl(o);
        // Indexed controls share a name and are told apart by their index, for example "Opcion#2".
        if (!indice.isEmpty())
            clave += QLatin1Char('#') + indice;
        Texto t;
        if (textoSimple(o, t)) {
            unTexto(form, clave, t, aplicar);
        } else if (auto *bar = qobject_cast<QToolBar *>(o)) {
            barra(form, bar, aplicar);
        } else if (auto *v = qobject_cast<QAbstractItemView *>(o); v && tieneCabecera(v)) {
            columnas(form, v, aplicar);
        }
    }
}
