#pragma once
// The system's message box and input box: one borderless window cut as a speech balloon
// (body, shadow and an optional pointer aiming at a point of the screen).

#include "controles.h"

#include <QDialog>
#include <QRegion>
#include <QVariant>

class QFrame;
class QLabel;

namespace bv {
struct MessageRequest;
struct InputRequest;
}

class MsgFrm : public QDialog
{
    Q_OBJECT

public:
    static constexpr int DesignWidthTwips = 4800;
    static constexpr int DesignHeightTwips = 3180;

    explicit MsgFrm(QWidget *parent = nullptr);
    ~MsgFrm() override;

    // Places the window (centred, or aimed at X, Y / the mouse cursor) and gives it its shape.
    QVariant DrawBalloon(bool NoPointer, float X = 0, float Y = 0);

    // Shows a message modally and returns the pressed button's value (1 accept, 2 cancel,
    // 4 retry, 6 yes, 7 no; 1-4 for caller-given captions). Ancho above 10 is written back as 10.
    short msg_Box(const QString &mPrompt, qint32 mFlags, const QString &mCaption,
                  bool NoPointer = false, const QString &Btn1 = QString(),
                  const QString &Btn2 = QString(), const QString &Btn3 = QString(),
                  quint32 Mcolor = 0, float X = 0, float Y = 0, short Intensity = 0,
                  const QString &Btn4 = QString(), quint8 *Ancho = nullptr);

    // Shows the input panel modally. Returns the entry's value after "&Aceptar"; after
    // "&Cancelar" or Esc the empty text, or "-1" when mClave.
    QVariant input_box(const QString &mPrompt, qint32 mFlags, const QString &mCaption,
                       int Tipodato, const QVariant &Vdefecto = QVariant(), quint8 Longitud = 0,
                       quint8 Enteros = 0, quint8 Decimales = 0, bool NoPointer = false,
                       quint32 Mcolor = 0, float X = 0, float Y = 0, short Intensity = 0,
                       bool mClave = false);

    // The steps of msg_Box / input_box before the modal show (a test can look at the result).
    void prepareMessage(bv::MessageRequest &request);
    void prepareInput(const bv::InputRequest &request);
    // The value input_box returns for the current state of the panel.
    QVariant inputResult() const;

    QRegion n_GetMainRect();
    QRegion n_GetShadowRect() const;
    void n_RefreshShadow();
    short GetPointerStyle(float X = 0, float Y = 0);
    QRegion n_SetPointer(short Idx);
    void SetupButtons(qint32 MF, const QString &b1 = QString(), const QString &b2 = QString(),
                      const QString &b3 = QString(), const QString &b4 = QString());
    void SetDefaultButton(qint32 MF);
    void SetDisplayIcon(qint32 MF, short ID);

    // Pointer style 1-4 for a target point on a screen: 4 top left, 2 top right,
    // 1 bottom right, 3 bottom left (the middle lines count as left and top).
    static short pointerStyleFor(const QPoint &p, const QRect &screen);
    // Top left of a window of the given size whose pointer of that style tips at p.
    static QPoint balloonTopLeft(short style, const QPoint &p, const QSize &size);
    // The triangle of a pointer style in a window of the given size (outer, or inner when
    // inner is true); empty for another style.
    static QPolygon pointerTriangle(short style, const QSize &size, bool inner);

    // Presses the button whose access letter is key (A-Z); false when none has it.
    bool PressAccessKey(int key);
    // The value Esc answers with (Cancel, else No, else a caller-given "Cancelar"); 0: none.
    int escapeValue() const;

    // Controls (object names as the window designs them).
    QFrame *F1[2];
    QLabel *LblTitle;
    QLabel *P1;
    QLabel *lblmsg;
    VeZaviv2 *Cmd1[4];
    QLabel *iTitle;
    QLabel *iPic;
    QLabel *iMsg;
    txtLetras2 *TxtC;
    txtNum2 *TxtN;
    txtFec2 *TxtF;
    VeZaviv2 *iCmd[2];

    // State.
    short ButtonResult = 0;
    short DefaultButton = 0;
    QColor BalloonColor;
    int TwipsX = 15;
    int TwipsY = 15;
    QRegion MainRgn;
    QRegion PointerRgn;
    short pointerStyle() const { return m_pointer; }
    bool dragged() const { return m_dragLines; }
    int tipodato() const { return m_tipodato; }

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    bool event(QEvent *e) override;
    void reject() override;

private:
    void buttonClicked(VeZaviv2 *button);
    void focusDefault();
    QRect screenFor(const QPoint &p) const;
    void setInnerSize(int w, int h);

    short m_pointer = 0;
    bool m_dragLines = false;
    bool m_dragging = false;
    QPoint m_dragOffset;
    int m_tipodato = 0;
    bool m_clave = false;
    bool m_customButtons = false;
};
