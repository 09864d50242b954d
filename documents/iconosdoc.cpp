/*
 * Supplies the document manager's icons. Each public function maps a number or button to a theme
 * icon name and falls back to a drawn paper sheet or to IconStore pictures. Every result is kept
 * in one process-wide hash, keyed by a family letter and the number, so each picture is built
 * once. delTema sets the fallback theme before the first lookup. hoja paints the sheet at 16 and
 * 32 pixels, and superponer puts a small badge over the lower right of a 16-pixel picture for the
 * toolbar buttons.
 */
#include "iconosdoc.h"

#include "iconstore.h"

#include <QHash>
#include <functional>
#include <QPainter>
#include <QPainterPath>

namespace bv::docs {

namespace {

// Theme icons are looked up in the installed theme; without a desktop telling Qt which
// theme is in use, the one the project installs.
QIcon delTema(const QString &nombre)
{
    // The static initialiser runs once per process. It replaces an empty or "hicolor" fallback
    // theme with Adwaita before any theme lookup.
    static const bool preparado = [] {
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    Q_UNUSED(preparado);
    QIcon i = QIcon::fromTheme(nombre);
    // A theme entry with no available sizes counts as missing, so callers draw or load their own
    // picture.
    if (i.isNull() || i.availableSizes().isEmpty()) return {};
    return i;
}

// A sheet of paper with a coloured band holding up to three letters.
QIcon hoja(const QColor &banda, const QString &letras)
{
    QIcon icono;
    for (int lado : {16, 32}) {
        QPixmap pm(lado, lado);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Shapes use 16-unit coordinates. At 32 pixels the factor 2 doubles every coordinate, pen
        // width and font size.
        p.scale(lado / 16.0, lado / 16.0);
        QPainterPath hoja;
        hoja.moveTo(2.5, 0.5);
        hoja.lineTo(10, 0.5);
        hoja.lineTo(13.5, 4);
        hoja.lineTo(13.5, 15.5);
        hoja.lineTo(2.5, 15.5);
        hoja.closeSubpath();
        p.setPen(QPen(QColor(110, 110, 110), 1));
        p.setBrush(Qt::white);
        p.drawPath(hoja);
        p.setBrush(QColor(225, 225, 225));
        // This grey triangle is the folded top-right corner cut off by the outline above.
        p.drawPolygon(QPolygonF({{10, 0.5}, {10, 4}, {13.5, 4}}));
        p.setPen(Qt::NoPen);
        p.setBrush(banda);
        p.drawRect(QRectF(0.5, 7.5, 15, 6.5));
        QFont f(QStringLiteral("DejaVu Sans"));
        // Three-letter labels get a 5-unit font and shorter ones get 6, so "PDF" fits inside the
        // 15-unit-wide band.
        f.setPixelSize(letras.size() > 2 ? 5 : 6);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0.5, 7.5, 15, 6.5), Qt::AlignCenter, letras);
        p.end();
        // Both sizes go into one QIcon, which picks the closer pixmap when the icon is drawn.
        icono.addPixmap(pm);
    }
    return icono;
}

QIcon temaOHoja(const QString &tema, const QColor &banda, const QString &letras)
{
    const QIcon i = delTema(tema);
    return i.isNull() ? hoja(banda, letras) : i;
}

QPixmap superponer(const QPixmap &base, const QPixmap &encima)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(0, 0, base);
    // The base is drawn at its own size from the origin. The overlay is scaled into the 9×9 square
    // at (7,7), the lower right corner.
    p.drawPixmap(QRect(7, 7, 9, 9), encima);
    return pm;
}

QIcon cacheado(const QString &clave, const std::function<QIcon()> &hacer)
{
    // This single hash serves every family. The prefix letter keeps the families apart, so "l4"
    // (the PDF sheet) and "u4" (removable media) stay separate entries.
    static QHash<QString, QIcon> cache;
    auto it = cache.constFind(clave);
    if (it != cache.constEnd()) return *it;
    QIcon i = hacer();
    // Null results are stored as well, so an icon that comes out empty is not built again.
    cache.insert(clave, i);
    return i;
}

} // namespace

int IndiceIcono(const QString &nombre)
{
    // Only the last three characters count, and case is ignored. "nota.txt" gives 27, while
    // "informe.docx" ends in "OCX" and falls to 5.
    const QString fin = nombre.right(3).toUpper();
    if (fin == QLatin1String("DOC")) return 19;
    if (fin == QLatin1String("DOT") || fin == QLatin1String("ODT") || fin == QLatin1String("ODS")) return 23;
    if (fin == QLatin1String("PDF") || fin == QLatin1String("FDF")) return 4;
    if (fin == QLatin1String("TIF")) return 21;
    if (fin == QLatin1String("XLS")) return 18;
    if (fin == QLatin1String("MDB")) return 2;
    if (fin == QLatin1String("BMP")) return 20;
    if (fin == QLatin1String("JPG")) return 24;
    if (fin == QLatin1String("EXE")) return 25;
    if (fin == QLatin1String("ZIP") || fin == QLatin1String("RAR")) return 26;
    if (fin == QLatin1String("TXT")) return 27;
    return 5;
}

QIcon iconoLista(int indice)
{
    return cacheado(QStringLiteral("l%1").arg(indice), [indice]() -> QIcon {
        switch (indice) {
        case 19: return temaOHoja(QStringLiteral("x-office-document"), QColor(40, 90, 190), QStringLiteral("DOC"));
        case 23: return temaOHoja(QStringLiteral("x-office-document-template"), QColor(30, 130, 170), QStringLiteral("ODT"));
        // PDF, TIF and MDB always use the drawn sheet and never look in the theme.
        case 4: return hoja(QColor(200, 30, 30), QStringLiteral("PDF"));
        case 21: return hoja(QColor(120, 80, 160), QStringLiteral("TIF"));
        case 18: return temaOHoja(QStringLiteral("x-office-spreadsheet"), QColor(30, 140, 60), QStringLiteral("XLS"));
        case 2: return hoja(QColor(150, 40, 60), QStringLiteral("MDB"));
        case 20:
        // 20 and 24 share the same theme icon, and only the drawn fallback's label differs. They
        // are still cached under separate keys.
        case 24: return temaOHoja(QStringLiteral("image-x-generic"), QColor(200, 120, 20), indice == 20 ? QStringLiteral("BMP") : QStringLiteral("JPG"));
        case 25: return temaOHoja(QStringLiteral("application-x-executable"), QColor(80, 80, 80), QStringLiteral("EXE"));
        case 26: return temaOHoja(QStringLiteral("package-x-generic"), QColor(160, 120, 50), QStringLiteral("ZIP"));
        case 27: return temaOHoja(QStringLiteral("text-x-generic"), QColor(110, 110, 110), QStringLiteral("TXT"));
        // An unknown number draws a grey sheet whose band has no letters.
        default: return temaOHoja(QStringLiteral("application-x-generic"), QColor(150, 150, 150), QString());
        }
    });
}

QIcon iconoCarpeta(int indice)
{
    return cacheado(QStringLiteral("c%1").arg(indice), [indice]() -> QIcon {
        const QIcon t = delTema(indice == 1 ? QStringLiteral("folder-documents") : QStringLiteral("folder"));
        // Any number other than 1 uses the plain folder icon. Without a theme icon, both fall back
        // to the same IconStore picture.
        return t.isNull() ? QIcon(IconStore::imgLbot(2)) : t;
    });
}

QIcon iconoSelector(int indice)
{
    switch (indice) {
    // Picker numbers are mapped onto browser-list numbers, so both windows share the cached icons.
    // 5 and any unknown number give the generic picture.
    case 3: return iconoLista(19);
    case 4: return iconoLista(4);
    case 6: return iconoLista(21);
    default: return iconoLista(5);
    }
}

QIcon iconoUnidad(int indice)
{
    return cacheado(QStringLiteral("u%1").arg(indice), [indice]() -> QIcon {
        QString nombre;
        switch (indice) {
        case 1: nombre = QStringLiteral("media-removable"); break;
        case 2: nombre = QStringLiteral("drive-harddisk"); break;
        case 3: nombre = QStringLiteral("media-optical"); break;
        case 4: nombre = QStringLiteral("drive-removable-media"); break;
        case 5: nombre = QStringLiteral("dialog-error"); break;
        default: nombre = QStringLiteral("network-workgroup"); break;
        }
        const QIcon t = delTema(nombre);
        if (!t.isNull()) return t;
        // Without a theme icon, network (6) uses IconStore picture 25, missing (5) uses 6, and
        // every other place uses 36.
        return QIcon(IconStore::imgLbot(indice == 6 ? 25 : indice == 5 ? 6 : 36));
    });
}

QIcon iconoBoton(BotonDoc boton)
{
    return cacheado(QStringLiteral("b%1").arg(int(boton)), [boton]() -> QIcon {
        const QPixmap doc = IconStore::imgLbot(1), carpeta = IconStore::imgLbot(2);
        switch (boton) {
        case BotonDoc::AnadirDocumento: return QIcon(superponer(doc, IconStore::imgLbot(7)));
        case BotonDoc::BorrarDocumento: return QIcon(superponer(doc, IconStore::imgLbot(6)));
        case BotonDoc::AbrirDocumento: return QIcon(superponer(carpeta, doc));
        case BotonDoc::ExportarDocumento: return QIcon(superponer(doc, IconStore::imgLbot(13)));
        case BotonDoc::EnviarCorreo: return QIcon(IconStore::imgLbot(20));
        case BotonDoc::NuevoDocumento: return QIcon(superponer(doc, IconStore::imgLbot(9)));
        case BotonDoc::AnadirCarpeta: return QIcon(superponer(carpeta, IconStore::imgLbot(7)));
        case BotonDoc::BorrarCarpeta: return QIcon(superponer(carpeta, IconStore::imgLbot(6)));
        }
        // This is reached only by a value outside the listed buttons, which gets a null icon
        // cached under its number.
        return {};
    });
}

} // namespace bv::docs
