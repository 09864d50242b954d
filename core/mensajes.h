#pragma once
// The two calls through which the programs show their messages in the system's message box.

#include <QString>

// Default title: the collaborator's company, else "Brivane". Written into `titulo`.
QString TituloPorDefecto();

short MostrarMensaje(const QString &mensaje, qint32 estilo = 0, QString *titulo = nullptr,
                     bool sinPuntero = true, quint8 *ancho = nullptr);
// Convenience overload for a title given by value.
short MostrarMensaje(const QString &mensaje, qint32 estilo, const QString &titulo,
                     bool sinPuntero = true, quint8 ancho = 0);

short MensajeBotones(const QString &mensaje, const QString &boton1, const QString &boton2,
                     const QString &boton3, qint32 estilo = 0, QString *titulo = nullptr,
                     bool sinPuntero = true, const QString &boton4 = QString(),
                     quint8 *ancho = nullptr);

namespace bv {
// The default title of the other programs' copies: the document manager and the agenda use
// their main window's caption, the database tools "Copias". Empty: the manager's rule.
void setDefaultMessageTitle(const QString &title);
}
