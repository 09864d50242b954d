/*
 * Carries out the window helpers with Qt widget calls. OrdenVentana turns a place string into
 * lower/raise calls and toggles the stay-on-top flag through setTopmost. setTopmost shows the
 * window again because changing window flags hides it. VolverAlGestor first asks a running manager
 * to show itself, then starts the program from the folder, and reports a failure with a message.
 */
#include "ventanas.h"

#include "formularios.h"
#include "mensajes.h"
#include "process.h"
#include "singleinstance.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QProcess>
#include <QWidget>

namespace {

void setTopmost(QWidget *w, bool on)
{
    // Returns early when the flag already matches, so a window is never hidden and shown again for
    // nothing.
    if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    const bool visible = w->isVisible();
    w->setWindowFlag(Qt::WindowStaysOnTopHint, on);  // hides the window
    // Shows the window again only if it was visible before, so a hidden window stays hidden.
    if (visible)
        w->show();
}

} // namespace

void OrdenVentana(QWidget *ventana, const QString &lugar)
{
    if (!ventana)
        return;
    QWidget *w = ventana->window();
    const QString l = lugar.trimmed();
    bool isNumber = false;
    const qlonglong n = l.toLongLong(&isNumber);
    // Empty and "1" both mean bottom. Any text that is not a number falls to the next branch and
    // is ignored.
    if (l.isEmpty() || (isNumber && n == 1)) {
        setTopmost(w, false);
        w->lower();
    } else if (!isNumber) {
        return;
    } else if (n == 0) {
        w->raise();
    } else if (n == -1) {
        setTopmost(w, true);
        w->raise();
    } else if (n == -2) {
        setTopmost(w, false);
    } else if (QWidget *above = QWidget::find(WId(n)); above && above->window() != w) {
        // Just below that window: on top, then that one over it.
        w->raise();
        above->window()->raise();
    }
}

void MostrarEscritorio()
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w->isVisible() && w->isWindow() && !w->isMinimized() &&
            !(w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip))
            w->showMinimized();
    }
}

void TabularUltimoFormulario()
{
    const QList<QWidget *> forms = bv::loadedForms();
    if (forms.isEmpty() || !forms.last())
        return;
    QWidget *form = forms.last();
    // Uses the focused control, or the form itself when nothing in it has focus. The event is
    // posted, so the Tab arrives only after the caller returns to the event loop.
    QWidget *target = form->focusWidget() ? form->focusWidget() : form;
    QCoreApplication::postEvent(target,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
}

bool VolverAlGestor(const QString &carpeta, const QString &titulo)
{
    // The running manager shows itself maximised when asked.
    bv::SingleInstance gestor(QStringLiteral("rovevuzu"));
    // When a running instance answers within the wait, nothing is started.
    if (gestor.askToShow(1500))
        return true;
    const QString ruta = carpeta + QStringLiteral("/rovevuzu.exe");
    const QString programa = bv::process::resolveProgram(ruta);
    // An empty resolved path means no program was found, so the failure message follows. The
    // started program's working directory is carpeta.
    if (!programa.isEmpty() && QProcess::startDetached(programa, {}, carpeta))
        return true;
    QString t = titulo;
    MostrarMensaje(QStringLiteral("No se ha podido iniciar el Gestor de Aplicaciones: ") + ruta, 16,
                   &t);
    return false;
}
