#pragma once
// The splash window shown while the manager starts.

#include <QWidget>

#include <functional>

class QLabel;

class frmsplash : public QWidget
{
    Q_OBJECT

public:
    explicit frmsplash(QWidget *parent = nullptr);

    // Shows the window and lets events run until its time is up (1.5 to 2.5 seconds).
    void mostrar();
    // True once the splash has been shown for its time.
    bool Listo = false;
    // Work that shows nothing, done once while the splash is on screen (after it has been
    // drawn), within its time.
    std::function<void()> mientras;

    QLabel *ImgFondo;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_pintado = false;
};
