/*
 * Fills a MessageRequest and hands it to the installed dialog provider through show(). show()
 * supplies the default title when none is given, then copies the title and the width factor back
 * through the caller's pointers. A program title set with setDefaultMessageTitle takes precedence
 * over the company rule.
 */
#include "mensajes.h"

#include "appstate.h"
#include "dialogs.h"

namespace {
QString g_programTitle;
}

void bv::setDefaultMessageTitle(const QString &title)
{
    g_programTitle = title;
}

// Order of choice: the program title if one is set, then the collaborator's company, then
// "Brivane".
QString TituloPorDefecto()
{
    if (!g_programTitle.isEmpty())
        return g_programTitle;
    const QString &empresa = appState().Colaborador.empresa;
    return empresa.isEmpty() ? QStringLiteral("Brivane") : empresa;
}

// The title is copied back before the box is shown; the width factor only afterwards, because the
// provider may change req.ancho.
static short show(bv::MessageRequest &req, QString *titulo, quint8 *ancho)
{
    if (req.caption.isEmpty())
        req.caption = TituloPorDefecto();
    if (titulo)
        *titulo = req.caption;
    const int result = bv::dialogs().messageBox(req);
    if (ancho)
        *ancho = req.ancho;
    return static_cast<short>(result);
}

short MostrarMensaje(const QString &mensaje, qint32 estilo, QString *titulo, bool sinPuntero,
                     quint8 *ancho)
{
    bv::MessageRequest req;
    req.prompt = mensaje;
    // A style of 0 is replaced by 64; any other style is passed on unchanged.
    req.flags = estilo == 0 ? 64 : estilo;
    req.caption = titulo ? *titulo : QString();
    req.noPointer = sinPuntero;
    req.ancho = ancho ? *ancho : 0;
    return show(req, titulo, ancho);
}

short MostrarMensaje(const QString &mensaje, qint32 estilo, const QString &titulo, bool sinPuntero,
                     quint8 ancho)
{
    QString t = titulo;
    // The title is copied into a local, so the pointer overload can write it back without touching
    // the caller's string.
    return MostrarMensaje(mensaje, estilo, &t, sinPuntero, &ancho);
}

short MensajeBotones(const QString &mensaje, const QString &boton1, const QString &boton2,
                     const QString &boton3, qint32 estilo, QString *titulo, bool sinPuntero,
                     const QString &boton4, quint8 *ancho)
{
    bv::MessageRequest req;
    req.prompt = mensaje;
    // A style of 0 gives 70; any other style gets 6 added, so 32 becomes 38.
    req.flags = estilo == 0 ? 70 : estilo + 6;
    req.caption = titulo ? *titulo : QString();
    req.noPointer = sinPuntero;
    req.btn1 = boton1;
    req.btn2 = boton2;
    req.btn3 = boton3;
    req.btn4 = boton4;
    req.ancho = ancho ? *ancho : 0;
    return show(req, titulo, ancho);
}
