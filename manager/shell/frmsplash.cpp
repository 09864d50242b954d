/*
 * Shows a frameless, always-on-top white splash window, centred on the primary screen, with an
 * image chosen by whether a collaborator company is set and looked up in the install folder
 * without regard to case. mostrar runs events until the deadline or 2.5 seconds, whichever comes
 * first. Once the first paint has happened, it runs the `mientras` work one time, then sets Listo.
 */
#include "frmsplash.h"

#include "appstate.h"
#include "arranque.h"
#include "clock.h"
#include "conversion.h"
#include "paths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QScreen>
#include <QThread>

#include <utility>

frmsplash::frmsplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmsplash"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(bv::twips(7005), bv::twips(3495));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    ImgFondo = new QLabel(this);
    ImgFondo->setObjectName(QStringLiteral("ImgFondo"));
    // The label is 4200 twips high, taller than the 3495-twip window, so the image's lower part is
    // cut off.
    ImgFondo->setGeometry(0, 0, bv::twips(6000), bv::twips(4200));
    ImgFondo->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    const QString name = appState().Colaborador.empresa.isEmpty()
        ? QStringLiteral("img\\splash.bmp")
        : QStringLiteral("img\\splash_zelt.bmp");
    const QString file = bv::paths::findNoCase(appState().RutaInstalacion, name);
    // When the image is missing or unreadable, the label stays empty over the white background.
    if (QFileInfo::exists(file)) {
        QPixmap pic(file);
        if (!pic.isNull())
            ImgFondo->setPixmap(pic);
    }

    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
}

void frmsplash::mostrar()
{
    show();
    raise();
    const QDateTime deadline = bv::splashDeadline(bv::Clock::now());
    QElapsedTimer elapsed;
    elapsed.start();
    // The real elapsed time bounds the wait, whatever the clock does.
    while (bv::Clock::now() < deadline && elapsed.elapsed() < 2500) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // m_pintado is set only by paintEvent, so the work waits for the first paint and is
        // skipped if that never comes in time. std::exchange empties `mientras` before calling it,
        // so the work runs only once.
        if (m_pintado && mientras)
            std::exchange(mientras, nullptr)();
        QThread::msleep(10);
    }
    Listo = true;
}

void frmsplash::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    m_pintado = true;
}
