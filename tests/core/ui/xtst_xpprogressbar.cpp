// Screenshots of every progress style on a real X display: the window is shown, grabbed and
// saved to the screenshots folder for a look.
#include "capturas.h"
#include "xpprogressbar.h"

#include <QDir>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

class XTestXpProgressBar : public QObject
{
    Q_OBJECT

private slots:
    void screenshotOfEveryStyle()
    {
        QWidget window;
        window.setWindowTitle(QStringLiteral("Estilos"));
        auto *grid = new QVBoxLayout(&window);
        // An 8×8 white image with a coloured diagonal, given to every horizontal bar.
        QImage pattern(8, 8, QImage::Format_RGB32);
        pattern.fill(Qt::white);
        for (int i = 0; i < 8; ++i)
            pattern.setPixelColor(i, i, QColor(49, 106, 197));
        QList<XP_ProgressBar *> bars;
        // Styles 0–10 each get three bars (values 0, 45, 100), and only 45 shows text. Style 7
        // alone gets brush style 4. bars collects all 33 in row order.
        for (int style = 0; style <= 10; ++style) {
            auto *row = new QHBoxLayout;
            row->addWidget(new QLabel(QString::number(style)));
            for (int value : {0, 45, 100}) {
                auto *bar = new XP_ProgressBar;
                bar->setFixedSize(160, 18);
                bar->setColor(12937777);
                bar->setBrushStyle(style == 7 ? 4 : 0);
                bar->setScrolling(style);
                bar->setImage(pattern);
                bar->setShowText(value == 45);
                bar->setValue(value);
                row->addWidget(bar);
                bars << bar;
            }
            grid->addLayout(row);
        }
        auto *vertical = new QHBoxLayout;
        // The vertical bars get neither image nor brush style.
        for (int style : {0, 1, 2, 10}) {
            auto *bar = new XP_ProgressBar;
            bar->setFixedSize(24, 90);
            bar->setColor(12937777);
            bar->setOrientation(1);
            bar->setScrolling(style);
            bar->setValue(60);
            vertical->addWidget(bar);
        }
        grid->addLayout(vertical);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(100);

        const QImage shot = window.grab().toImage();
        QVERIFY(bv::test::saveShot(shot, QStringLiteral("xpprogressbar_styles")));
        // What reached the screen is the back buffer, copied in one block.
        XP_ProgressBar *half = bars.at(1);
        const QImage onScreen = half->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Both images are converted to RGB32 so that only pixels are compared, not formats.
        QCOMPARE(onScreen, half->image().convertToFormat(QImage::Format_RGB32));
    }
};

QTEST_MAIN(XTestXpProgressBar)
#include "xtst_xpprogressbar.moc"
