/*
 * Lets the user pick files from any folder to copy or move into the folder shown in LblCarpeta.
 * CmbI lists starting places, and choosing one points Dir1 at that folder. Every successful path
 * change of Dir1 emits cambiado, which refills ListView1 with that folder's files sorted by name.
 * Copiar and Mover need at least one selected file, set the matching flag and hide the dialog;
 * Salir, Esc and the close button clear both flags. ficherosElegidos() gives the selected names
 * relative to Dir1's path, and TreeActivo is read only when cargar runs, once, on the first show.
 */
#include "frmselfic.h"

#include "controles.h"
#include "dialogosdoc.h"
#include "formularios.h"
#include "iconosdoc.h"
#include "listado.h"
#include "mensajes.h"
#include "idioma.h"
#include "ejecucion.h"
#include "utilidades.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>

using namespace bv::docs;

namespace {
// Pseudo place for network locations: its item carries empty data, and choosing it asks for a
// folder with ElegirCarpeta.
const QString kRed = QStringLiteral("\\\\Otros Sitios de Red");

bool legible(const QString &carpeta)
{
    const QFileInfo fi(carpeta);
    // A folder must also be executable, since without search permission its entries cannot be
    // reached.
    return fi.isDir() && fi.isReadable() && fi.isExecutable();
}
} // namespace

// ---------------------------------------------------------------------------------------------

namespace {
// Draws each folder indented by its level below the root.
class Sangria : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &o, const QModelIndex &i) const override
    {
        QStyleOptionViewItem op(o);
        // A depth of 2, for instance, moves the item's left edge 24 pixels to the right.
        op.rect.setLeft(op.rect.left() + 12 * i.data(Qt::UserRole + 1).toInt());
        QStyledItemDelegate::paint(p, op, i);
    }
};
} // namespace

// Folder navigator shown as a flat list: the ancestors of the current path from "/" down, then its
// subfolders. Each item holds its full path in UserRole and its depth in UserRole+1 for Sangria. A
// double-click or Enter opens an item.
ListaCarpetasDir::ListaCarpetasDir(QWidget *parent) : QListWidget(parent)
{
    setIconSize(QSize(16, 16));
    setItemDelegate(new Sangria(this));
    connect(this, &QListWidget::itemDoubleClicked, this, &ListaCarpetasDir::abrir);
}

bool ListaCarpetasDir::setPath(const QString &carpeta)
{
    // Made absolute and normalised, so "/srv/docs/../tmp" becomes "/srv/tmp" and abrir can compare
    // paths as strings.
    const QString c = QDir::cleanPath(QDir(carpeta).absolutePath());
    // An unreadable folder leaves m_path and the list unchanged, emits nothing and returns false.
    if (!legible(c)) return false;
    m_path = c;
    refrescar();
    emit cambiado();
    return true;
}

void ListaCarpetasDir::refrescar()
{
    clear();
    // For "/srv/docs": "/" at depth 0, "srv" at 1, "docs" at 2, then each subfolder of docs at 3.
    QStringList partes = m_path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString acumulado = QStringLiteral("/");
    auto anadir = [this](const QString &texto, const QString &ruta, int nivel, bool abierta) {
        auto *it = new QListWidgetItem(texto, this);
        it->setData(Qt::UserRole, ruta);
        it->setData(Qt::UserRole + 1, nivel);
        it->setIcon(iconoCarpeta(abierta ? 1 : 2));
        return it;
    };
    QListWidgetItem *actual = anadir(QStringLiteral("/"), acumulado, 0, true);
    int nivel = 1;
    for (const QString &p : partes) {
        // The accumulated path starts as "/", so the first part is appended without a second
        // slash: "/srv", then "/srv/docs".
        acumulado = acumulado.endsWith(QLatin1Char('/')) ? acumulado + p : acumulado + QLatin1Char('/') + p;
        actual = anadir(p, acumulado, nivel++, true);
    }
    QList<bv::listado::Carpeta> hijas = bv::listado::subcarpetas(m_path, false);
    // Subfolders in case-insensitive name order.
    std::sort(hijas.begin(), hijas.end(), [](const auto &a, const auto &b) {
        return a.nombre.compare(b.nombre, Qt::CaseInsensitive) < 0;
    });
    for (const auto &h : hijas)
        anadir(h.nombre, m_path.endsWith(QLatin1Char('/')) ? m_path + h.nombre : m_path + QLatin1Char('/') + h.nombre,
               nivel, false);
    // The current item is the last ancestor added, which is the folder itself (or "/" at the
    // root).
    setCurrentItem(actual);
}

void ListaCarpetasDir::abrir(QListWidgetItem *item)
{
    if (!item) return;
    const QString ruta = item->data(Qt::UserRole).toString();
    // Opening the folder already shown does nothing; a folder that cannot be read gets a message
    // and the list stays as it was.
    if (ruta != m_path && !setPath(ruta))
        MostrarMensaje(QStringLiteral("No se puede abrir la carpeta ") + ruta, 0, QString(), true, 0);
}

void ListaCarpetasDir::keyPressEvent(QKeyEvent *e)
{
    // Enter opens the current item like a double-click instead of the list's default handling.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        abrir(currentItem());
        return;
    }
    QListWidget::keyPressEvent(e);
}

// ---------------------------------------------------------------------------------------------

FrmselFic::FrmselFic(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmselFic"));
    bv::registerForm(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(760, 520);

    LblTit = bandaTitulo(this, "LblTit", QStringLiteral("Selección de Ficheros"), QRect(0, 0, 760, 34));
    LblDocu = etiqueta(this, QString(), QRect(230, 8, 300, 20), "LblDocu");
    LblDocu->setStyleSheet(QStringLiteral("color: white; font-weight: bold"));
    Lbldes = etiqueta(this,
                      QStringLiteral("Para seleccionar varios ficheros, pulse la tecla Ctrl y a continuación los ficheros"),
                      QRect(12, 40, 736, 20), "Lbldes");
    Lbldes->setStyleSheet(QStringLiteral("color: #244b96"));

    Frame1 = marcoDatos(this, "Frame1", QStringLiteral("Carpetas"), QRect(10, 64, 250, 380));
    CmbI = new QComboBox(Frame1);
    CmbI->setObjectName(QStringLiteral("CmbI"));
    CmbI->setGeometry(10, 24, 230, 24);
    Dir1 = new ListaCarpetasDir(Frame1);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setGeometry(10, 54, 230, 316);

    Frame2 = marcoDatos(this, "Frame2", QStringLiteral("Ficheros"), QRect(270, 64, 480, 380));
    ListView1 = new QTreeWidget(Frame2);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setGeometry(10, 24, 460, 346);
    ListView1->setHeaderLabels({QStringLiteral("Nombre Fichero"), QStringLiteral("Tamaño"), QStringLiteral("Fecha"),
                                QStringLiteral("Hora")});
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->header()->resizeSection(0, 220);
    ListView1->header()->resizeSection(1, 80);
    ListView1->header()->resizeSection(2, 70);

    etiqueta(this, QStringLiteral("Carpeta de destino de los archivos: "), QRect(12, 452, 220, 20), "Label1");
    LblCarpeta = etiqueta(this, QString(), QRect(232, 452, 518, 20), "LblCarpeta");
    LblCarpeta->setStyleSheet(QStringLiteral("color: #244b96; font-weight: bold"));
    Cmdtras = botonDialogo(this, "Cmdtras", QStringLiteral("&Copiar"), QRect(436, 480, 96, 30), 10);
    cmdMover = botonDialogo(this, "cmdMover", QStringLiteral("&Mover"), QRect(542, 480, 96, 30), 10);
    Cmdsalir = botonDialogo(this, "Cmdsalir", QStringLiteral("&Salir"), QRect(648, 480, 96, 30), 9);

    connect(CmbI, &QComboBox::activated, this, &FrmselFic::ElegirUnidad);
    connect(Dir1, &ListaCarpetasDir::cambiado, this, &FrmselFic::ListarFicheros);
    connect(Cmdtras, &QAbstractButton::clicked, this, &FrmselFic::Cmdtras_Click);
    connect(cmdMover, &QAbstractButton::clicked, this, &FrmselFic::cmdMover_Click);
    connect(Cmdsalir, &QAbstractButton::clicked, this, &FrmselFic::Cmdsalir_Click);
}

void FrmselFic::showEvent(QShowEvent *e)
{
    // Loading waits for the first show, and cargar reads TreeActivo; later shows do not reload.
    if (!m_cargado) cargar();
    QDialog::showEvent(e);
}

void FrmselFic::cargar()
{
    m_cargado = true;
    centrarSobreMarco(this);
    TraducirFormulario(this, true);
    setWindowTitle(LblTit->text());
    LblCarpeta->setText(CarpetaDelNavegador());
    LblCarpeta->setToolTip(LblCarpeta->text());
    QString cual = QStringLiteral("Privados");
    // "P" shows Públicos, "G" Generales, and any other value Privados.
    if (TreeActivo == QLatin1String("P")) cual = QStringLiteral("Públicos");
    else if (TreeActivo == QLatin1String("G")) cual = QStringLiteral("Generales");
    LblDocu->setText(QStringLiteral("( Documentos ") + cual + QStringLiteral(" )"));
    CargarUnidades();
}

void FrmselFic::CargarUnidades()
{
    // the starting places: the root, the user's home, then every mounted file system
    CmbI->clear();
    QStringList lugares = Unidades();
    // The home folder goes second, after the first place, unless Unidades already lists it; with
    // an empty list it is the only place.
    if (!lugares.contains(QDir::homePath())) lugares.insert(lugares.isEmpty() ? 0 : 1, QDir::homePath());
    for (const QString &l : lugares) {
        // The home folder always gets the fixed-drive icon without asking TipoUnidad.
        const long tipo = l == QDir::homePath() ? UnidadFija : TipoUnidad(l);
        int imagen;
        switch (tipo) {
        case UnidadInexistente: imagen = 5; break;
        // A removable place whose name starts with A gets icon 1; any other removable one gets
        // icon 4.
        case UnidadExtraible: imagen = l.startsWith(QLatin1Char('A'), Qt::CaseInsensitive) ? 1 : 4; break;
        case UnidadFija: imagen = 2; break;
        case UnidadCdRom: imagen = 3; break;
        default: imagen = 6; break;
        }
        CmbI->addItem(iconoUnidad(imagen), l, l);
    }
    // Added last, with empty data; ElegirUnidad recognises it by its text.
    CmbI->addItem(iconoUnidad(6), kRed, QString());
    // Starts on the second entry when the first begins with "A" and there is another; otherwise on
    // the first.
    CmbI->setCurrentIndex(CmbI->count() > 1 && CmbI->itemText(0).toUpper().startsWith(QLatin1Char('A')) ? 1 : 0);
    ElegirUnidad();
}

void FrmselFic::ElegirUnidad()
{
    const QString texto = CmbI->currentText();
    QString carpeta;
    if (texto.compare(kRed, Qt::CaseInsensitive) == 0) {
        carpeta = ElegirCarpeta(this, QStringLiteral("Selección de fichero"), 0, true);
        if (carpeta.isEmpty()) return;  // cancelled: the folder list stays where it was
    } else {
        carpeta = CmbI->currentData().toString();
    }
    // An unreadable place leaves Dir1 on its previous folder.
    if (!Dir1->setPath(carpeta))
        MostrarMensaje(QStringLiteral("El dispositivo no está disponible"), 64, QString(), true, 0);
}

int FrmselFic::IconoFichero(const QString &nombre)
{
    const int p = nombre.lastIndexOf(QLatin1Char('.'));
    // Takes the text after the last dot, or the whole name when there is none: "acta.pdf" gives
    // PDF and icon 4, and an unknown extension gives icon 5.
    const QString ext = (p < 0 ? nombre : nombre.mid(p + 1)).toUpper();
    if (ext == QLatin1String("DOC") || ext == QLatin1String("DOT")) return 3;
    if (ext == QLatin1String("PDF")) return 4;
    if (ext == QLatin1String("TIF")) return 6;
    return 5;
}

void FrmselFic::ListarFicheros()
{
    ListView1->clear();
    const QString carpeta = Dir1->path();
    QList<bv::listado::Fichero> fs = bv::listado::ficheros(carpeta);
    std::sort(fs.begin(), fs.end(), [](const auto &a, const auto &b) {
        return a.nombre.compare(b.nombre, Qt::CaseInsensitive) < 0;
    });
    QList<QTreeWidgetItem *> items;
    items.reserve(fs.size());
    for (const auto &f : fs) {
        // modificado is taken as milliseconds since the epoch.
        const QDateTime m = QDateTime::fromMSecsSinceEpoch(f.modificado);
        auto *it = new QTreeWidgetItem({f.nombre, QString::number(f.tamano), m.toString(QStringLiteral("dd/MM/yy")),
                                        m.toString(QStringLiteral("hh:mm:ss"))});
        it->setIcon(0, iconoSelector(IconoFichero(f.nombre)));
        it->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        items.append(it);
    }
    ListView1->addTopLevelItems(items);
    // No file starts selected, so Copiar and Mover need an explicit choice.
    ListView1->clearSelection();
}

// Names only, in list order; the folder they live in is Dir1's path.
QStringList FrmselFic::ficherosElegidos() const
{
    QStringList r;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        if (ListView1->topLevelItem(i)->isSelected()) r << ListView1->topLevelItem(i)->text(0);
    return r;
}

bool FrmselFic::HayFicheroElegido()
{
    // The same message, about copying, is shown for Mover as well.
    if (!ListView1->selectedItems().isEmpty()) return true;
    MostrarMensaje(Traducir(this, QStringLiteral("Debe seleccionar al menos un archivo a copiar"), QStringLiteral(".msg1")),
                   0, QString(), true, 0);
    return false;
}

void FrmselFic::Cmdtras_Click()
{
    if (!HayFicheroElegido()) return;
    // Mover and Copiar are set as a pair, so at most one of them is true.
    Mover = false;
    Copiar = true;
    hide();
}

void FrmselFic::cmdMover_Click()
{
    if (!HayFicheroElegido()) return;
    Mover = true;
    Copiar = false;
    hide();
}

void FrmselFic::Cmdsalir_Click()
{
    Mover = false;
    Copiar = false;
    hide();
}

void FrmselFic::reject()
{
    // Esc and the close button end here, clearing both flags before the dialog closes.
    Cmdsalir_Click();
    QDialog::reject();
}
