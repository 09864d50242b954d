#pragma once
// What the copy and restore wizards share in their look: white page, the side panel with the
// four steps, the button bar, and the labels and panels of the pages.

#include <QRect>
#include <QString>
#include <QStringList>

class QDialog;
class QLabel;
class QWidget;
class RiZodoz;

namespace bv::asistente {

// A label in the wizards' font.
QLabel *texto(QWidget *parent, const QString &t, int x, int y, int w, int h, bool bold = false,
              const char *name = nullptr);
// A page's heading.
QLabel *titulo(QWidget *parent, const QString &t);
// A hidden panel (a page, or a part of one).
QWidget *panel(QWidget *parent, const char *name, const QRect &r);

// Makes `d` a white dialog of `ancho` x 430 with the side panel (heading and the four steps
// LblLat1-4 with their pictures ImgLat1-4) and the button bar; returns the bar.
QWidget *vestir(QDialog *d, int ancho, const QString &cabecera, const QStringList &pasos, QLabel *lbl[5],
                QLabel *img[5]);
// A button of the bar, named and placed at `x`.
RiZodoz *boton(QWidget *barra, const char *name, const QString &caption, int idImg, int x, int ancho = 104);

// Shows the steps up to `pagina`: those passed in green, the current one in dark red.
void mostrarPasos(QLabel *const lbl[5], QLabel *const img[5], int pagina);

} // namespace bv::asistente
