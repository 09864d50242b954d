#pragma once
// The sliding alert: a small window that grows up from the bottom right corner of the screen,
// holds for a while and shrinks away. Several alerts stack upward by their place.

#include <QWidget>

class QLabel;
class QTimer;

// Alerts stacked on the screen; back to 0 when the newest one closes by itself.
extern qint16 ContadorAvisos;

class FrmAlert : public QWidget
{
    Q_OBJECT

public:
    explicit FrmAlert(QWidget *parent = nullptr);

    // Counts the alert, writes the text, places it and starts opening it.
    void DisplayAlert(const QString &messageText, int duration);

    int Numero = 0;  // place in the stack (1 = bottom)

    QWidget *picBackground = nullptr;
    QLabel *imgInfo = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *lblAlert = nullptr;
    QLabel *Image1 = nullptr;
    QTimer *tmrOpen = nullptr;
    QTimer *tmrAlert = nullptr;
    QTimer *tmrClose = nullptr;

    // Full height (picBackground plus border) in pixels.
    int alturaCompleta() const;

signals:
    // The text was clicked: the agenda comes forward on the pending reminders.
    void textoPulsado();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void abrirPaso();
    void cerrarPaso();
    void subrayar(bool on);
    void colocar();

    // Where the alert stands: its own record, as geometry() can still hold a size or place the
    // window system reports late while the alert slides.
    int m_izquierda = 0;
    int m_base = 0;  // one below the bottom edge
    int m_altura = 0;
};
