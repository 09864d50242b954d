#pragma once
// The application object every program of the suite starts with. It loads Qt's own Spanish
// texts (the standard file, folder and colour choosers) and is the last guard against errors:
// a BvError or any standard exception that reaches the event loop is shown in the message box
// (source and description) and the program goes on.

#include <QApplication>
#include <QString>
#include <exception>

class BvError;

namespace bv {

class Aplicacion : public QApplication
{
    Q_OBJECT
public:
    Aplicacion(int &argc, char **argv);
    ~Aplicacion() override;

    bool notify(QObject *receiver, QEvent *event) override;

    // True when Qt's Spanish translations were found and installed.
    bool traduccionesCargadas() const { return m_traducciones; }

private:
    bool m_traducciones = false;
};

// Loads Qt's Spanish translations into the running application (done by Aplicacion).
bool cargarTraduccionesQt();

// Shows an error that no handler caught. While one such message is up, later ones wait and
// are shown after it (the same text repeated meanwhile is shown once); each is also written to
// the debug log.
void mostrarErrorNoCapturado(const BvError &error);
void mostrarErrorNoCapturado(const std::exception &error);

} // namespace bv
