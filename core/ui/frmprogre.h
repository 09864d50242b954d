#pragma once
// The small window that tells what a long operation is doing while it runs on this thread.

#include <QWidget>

class QLabel;

class Frmprogre : public QWidget
{
    Q_OBJECT
public:
    // The process-wide window, made on first use.
    static Frmprogre *instance();
    // The window when one is loaded, else nullptr.
    static Frmprogre *current();

    // Shows the window, not modal, centred on the screen.
    void Inicia();
    // Shows texto and lets pending events run so it is painted at once.
    void Mensa(const QString &texto);
    // Unloads the window; the next use makes a fresh one.
    void Fin();

    QLabel *imgUpdate;
    QLabel *lblmensa;

private:
    explicit Frmprogre(QWidget *parent = nullptr);
};

// One step of a long operation: opens the window (mantener and not abierto), shows texto, and
// closes the window when mantener is false.
void MensajeProgreso(bool mantener, const QString &texto, bool abierto);
