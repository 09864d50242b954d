#pragma once
// What the document manager's dialogs share: how a modal dialog is shown (a test may drive it
// instead), placing a dialog over the frame, the title band, the group frames and the buttons.

#include <QRect>
#include <QString>
#include <functional>

class QDialog;
class QGroupBox;
class QLabel;
class QWidget;
class VeZaviv2;

namespace bv::docs {

// Shows a dialog modally: exec(), unless a test has installed another way (it gets the
// dialog, loaded and shown, and closes it through the dialog's own buttons and keys).
void ejecutarModal(QDialog &dialogo);
void setEjecutorModal(std::function<void(QDialog &)> ejecutor);

// Places a dialog centred over the frame Frmini1 (its document manager's placing: 100 twips
// to the left and 350 higher), over the screen without a frame.
void centrarSobreMarco(QWidget *dialogo);

// The folder the browser lists (its label "Carpeta: "); empty without a browser.
QString CarpetaDelNavegador();

// The dialogs' look.
QLabel *bandaTitulo(QWidget *padre, const char *nombre, const QString &texto, const QRect &r);
QGroupBox *marcoDatos(QWidget *padre, const char *nombre, const QString &texto, const QRect &r);
QLabel *etiqueta(QWidget *padre, const QString &texto, const QRect &r, const char *nombre = nullptr);
// idImg: picture of the dialogs' list (10 accept, 9 leave).
VeZaviv2 *botonDialogo(QWidget *padre, const char *nombre, const QString &texto, const QRect &r, int idImg);

} // namespace bv::docs
