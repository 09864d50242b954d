#pragma once
// What the wmtst_ tests (xvfb-run with openbox) share: whether the X server really shows a
// window, waiting for a window to be in use, and running a test with the program's own
// question windows as the desktop shows them.

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include "widgetdialogs.h"

namespace bv::test {

// The X screen's pixels of a rectangle of the screen, read from the root window (xwd -root is no
// judge here: it shows overlapping windows of one program, which share a colormap, as black).
inline QImage pantallaEn(const QRect &r)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The share of the widget's pixels that the X screen shows as the widget paints them.
inline double seVe(QWidget *w)
{
    const QImage propia = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage pantalla = pantallaEn(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
    if (pantalla.size() != propia.size())
        return 0;
    int iguales = 0, vistos = 0;
    for (int y = 0; y < propia.height(); y += 4)
        for (int x = 0; x < propia.width(); x += 4, ++vistos)
            iguales += propia.pixel(x, y) == pantalla.pixel(x, y);
    return vistos ? double(iguales) / vistos : 0;
}

// Waits until the top-level window is shown, the active window of the desktop and painted
// on the X screen (most of its pixels on the screen are its own). False after `ms`: long, as
// a web view's first frame on a machine running every test at once can take many seconds.
// On a false, a warning says what was missing.
inline bool esperarEnUso(QWidget *ventana, int ms = 30000)
{
    const auto falta = [ventana](const char *que) {
        const QWidget *activa = QApplication::activeWindow();
        qWarning("%s '%s' not in use: %s (visible %d, minimised %d, active window: %s '%s', painted share %.2f)",
                 ventana->metaObject()->className(), qPrintable(ventana->windowTitle()), que,
                 ventana->isVisible(), ventana->isMinimized(), activa ? activa->metaObject()->className() : "none",
                 activa ? qPrintable(activa->windowTitle()) : "", seVe(ventana));
        return false;
    };
    if (!QTest::qWaitFor([&] { return ventana->isVisible() && !ventana->isMinimized()
                                      && ventana->isActiveWindow(); },
                         ms))
        return falta("not shown, or not the active window");
    if (!QTest::qWaitFor([&] { return seVe(ventana) > 0.8; }, ms))
        return falta("not painted on the X screen");
    return true;
}

// Runs the test object with the program's own question windows.
inline int ejecutarConPreguntas(QObject &prueba, int argc, char **argv)
{
    bv::WidgetDialogs preguntas;
    bv::setDialogProvider(&preguntas);
    const int r = QTest::qExec(&prueba, argc, argv);
    bv::setDialogProvider(nullptr);
    return r;
}

} // namespace bv::test
