/*
 * Builds the wizards' shared frame from plain Qt widgets at fixed positions. vestir sizes the
 * dialog, paints it white, adds the tinted side strip with the heading and up to four step rows,
 * and returns the tinted button bar on which boton places buttons. texto and titulo give every
 * label the same Tahoma font, and mostrarPasos later recolours the step rows as the page changes.
 * Steps live in slots 1 to 4 of the five-slot arrays; nothing here touches slot 0.
 */
#include "marcoasistente.h"

#include "controles.h"
#include "iconstore.h"

#include <QDialog>
#include <QLabel>

namespace bv::asistente {

namespace {

const QColor kHecho(28, 137, 22);  // a step already passed
const QColor kActual(128, 0, 0);   // the step shown
const QColor kFondo(236, 240, 246);

QWidget *franja(QWidget *parent, const QRect &r)
{
    auto *w = new QWidget(parent);
    w->setGeometry(r);
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, kFondo);
    w->setPalette(p);
    return w;
}

} // namespace

QLabel *texto(QWidget *parent, const QString &t, int x, int y, int w, int h, bool bold, const char *name)
{
    auto *l = new QLabel(t, parent);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(x, y, w, h);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSizeF(8.25);
    f.setBold(bold);
    l->setFont(f);
    return l;
}

QLabel *titulo(QWidget *parent, const QString &t)
{
    QLabel *l = texto(parent, t, 16, 10, 440, 20, true);
    QFont f = l->font();
    f.setPointSizeF(9.75);
    l->setFont(f);
    return l;
}

QWidget *panel(QWidget *parent, const char *name, const QRect &r)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(r);
    w->hide();
    return w;
}

QWidget *vestir(QDialog *d, int ancho, const QString &cabecera, const QStringList &pasos, QLabel *lbl[5],
                QLabel *img[5])
{
    d->setFixedSize(ancho, 430);
    d->setModal(true);
    d->setAutoFillBackground(true);
    QPalette pal = d->palette();
    pal.setColor(QPalette::Window, Qt::white);
    d->setPalette(pal);

    QWidget *lado = franja(d, QRect(0, 0, 170, 370));
    lado->setObjectName(QStringLiteral("PicLat"));
    titulo(lado, cabecera)->setGeometry(14, 16, 150, 20);
    // Only as many rows as pasos holds, four at most, are created, each 30 pixels below the last.
    // E.g. row 2 puts its picture at y 100 and its name at y 98.
    for (int i = 1; i <= 4 && i <= pasos.size(); ++i) {
        img[i] = new QLabel(lado);
        img[i]->setObjectName(QStringLiteral("ImgLat%1").arg(i));
        img[i]->setGeometry(14, 40 + i * 30, 16, 16);
        img[i]->setPixmap(bv::IconStore::imgLbot2(8).scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        lbl[i] = texto(lado, pasos.at(i - 1), 36, 38 + i * 30, 130, 20, true);
        lbl[i]->setObjectName(QStringLiteral("LblLat%1").arg(i));
    }
    // The bar spans the full width under the 370-pixel side strip and fills the rest of the
    // 430-pixel height.
    return franja(d, QRect(0, 370, ancho, 60));
}

RiZodoz *boton(QWidget *barra, const char *name, const QString &caption, int idImg, int x, int ancho)
{
    auto *b = new RiZodoz(caption, barra);
    b->setObjectName(QString::fromLatin1(name));
    b->setIdImg(idImg);
    b->setGeometry(x, 16, ancho, 28);
    return b;
}

// Every slot from 1 to 4 is used, so vestir must have been given at least four steps. Rows after
// pagina are hidden. E.g. on page 3, rows 1 and 2 turn green, row 3 turns dark red, and row 4 is
// hidden.
void mostrarPasos(QLabel *const lbl[5], QLabel *const img[5], int pagina)
{
    for (int i = 1; i <= 4; ++i) {
        const bool visible = i <= pagina;
        lbl[i]->setVisible(visible);
        img[i]->setVisible(visible);
        if (!visible)
            continue;
        QPalette p = lbl[i]->palette();
        p.setColor(QPalette::WindowText, i < pagina ? kHecho : kActual);
        lbl[i]->setPalette(p);
    }
}

} // namespace bv::asistente
