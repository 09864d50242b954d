#pragma once
// Screenshots of the xtst_ tests: one folder for all of them, $BV_SHOTS_DIR or, unset,
// <build>/screenshots. Names without a suffix get ".png".

#include <QDir>
#include "rutasprueba.h"
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QSet>
#include <QString>
#include <QTest>
#include <QWidget>

namespace bv::test {

// The folder, created when missing.
inline QString shotsDir()
{
    QString dir = qEnvironmentVariable("BV_SHOTS_DIR");
    if (dir.isEmpty())
        dir = bv::test::binaryPath(QStringLiteral("/screenshots"));
    QDir().mkpath(dir);
    return dir;
}

// The file a screenshot called `name` is saved to.
inline QString shotPath(const QString &name)
{
    const QString file = QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".png") : name;
    return shotsDir() + QLatin1Char('/') + file;
}

inline bool saveShot(const QImage &image, const QString &name)
{
    return !image.isNull() && image.save(shotPath(name));
}

inline bool saveShot(const QPixmap &pixmap, const QString &name)
{
    return saveShot(pixmap.toImage(), name);
}

// The widget as it paints itself (grab).
inline bool saveShot(QWidget *widget, const QString &name)
{
    return widget && saveShot(widget->grab(), name);
}

// Once the window is on screen and has settled (150 ms): saved as the widget paints itself.
// False when it never shows or the file cannot be written.
inline bool saveShown(QWidget *widget, const QString &name)
{
    if (!widget || !QTest::qWaitForWindowExposed(widget))
        return false;
    QTest::qWait(150);
    return saveShot(widget, name);
}

// Not blank: more than a handful of colours, every third pixel of every third row looked at.
inline bool notBlank(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    return colours.size() > 8;
}

// What the X server shows: the whole screen, or an area of it (window shapes, the tray).
inline bool saveScreen(const QString &name, const QRect &area = {})
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    const QPixmap pm = area.isNull()
                           ? screen->grabWindow(0)
                           : screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    return saveShot(pm, name);
}

} // namespace bv::test
