#pragma once
// The installer's own controls: the drawn push button RiZodoz and the picture check box MiChek.

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

class QShortcut;
class QTimer;

namespace bvsetup {

// The access key of a caption ("&Siguiente >" -> 's'); a null QChar when there is none.
// "&&" is a literal ampersand.
QChar teclaAcceso(const QString &caption);

// Drawn push button: cream gradient face in a dark blue outline with cut corners, orange
// frame while hovered, blue ring while focused, darker face while pressed, grey when disabled.
class RiZodoz : public QWidget
{
    Q_OBJECT

public:
    // `name` is the control's name; the new caption is "Cmd" followed by its 14th character on.
    explicit RiZodoz(const QString &name = QString(), QWidget *parent = nullptr);

    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption);
    void setButtonFont(const QFont &font);
    // Colours as stored values (&H00BBGGRR or a system colour).
    quint32 ForeColor() const { return m_foreColor; }
    void setForeColor(quint32 ole);
    quint32 ForeHover() const { return m_foreHover; }
    void setForeHover(quint32 ole) { m_foreHover = ole; }
    QPixmap Picture() const { return m_picture; }
    void setPicture(const QPixmap &picture);
    quint8 TipoIcon() const { return m_tipoIcon; }
    void setTipoIcon(quint8 v) { m_tipoIcon = v; m_idImg = v; }
    quint8 IdImg() const { return m_idImg; }
    void setIdImg(quint8 v) { if (m_tipoIcon == 0) m_idImg = v; }

    QChar accessKey() const { return m_accessKey; }
    bool hovered() const { return m_hover; }
    // The drawn face as shown.
    QImage image() const { return m_image; }

signals:
    void Click();
    void MouseDown(int button, int shift, double x, double y);
    void MouseMove(int button, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);
    void KeyPress(int keyAscii);
    void KeyDown(int keyCode, int shift);
    void KeyUp(int keyCode, int shift);
    void MouseOver();
    void MouseOut();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;
    void changeEvent(QEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void keyReleaseEvent(QKeyEvent *) override;
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;

private:
    void redraw(int press);
    void drawNormal();
    void drawPressed();
    void drawDisabled();
    void drawOutline();
    void drawHover();
    void drawFocus();
    void drawCaption();
    void hline(int x1, int x2, int y, const QColor &c, int width = 1);
    void pixel(int x, int y, const QColor &c);
    void updateAccessKey();
    void onHoverTick();
    void doClick();
    bool cursorInside() const;

    QString m_caption;
    quint32 m_foreColor = 0x80000012;  // button text
    quint32 m_foreHover = 0x00C00000;
    QPixmap m_picture;
    quint8 m_tipoIcon = 0, m_idImg = 0;
    bool m_hover = false, m_focus = false, m_moveMarker = false, m_afterDouble = false;
    int m_pressedButton = 0;
    int m_lastKey = 0;
    QChar m_accessKey;
    QShortcut *m_shortcut = nullptr;
    QTimer *m_hoverTimer = nullptr;
    QImage m_image;
};

// Picture check box: a small white box with a blue rounded border that shows a tick when
// Value is 1 and toggles on every click.
class MiChek : public QWidget
{
    Q_OBJECT

public:
    explicit MiChek(QWidget *parent = nullptr);

    qint32 Value() const { return m_value; }
    // Shows the tick for 1, none otherwise; raises no event.
    void setValue(qint32 v);
    // Stored only: a box marked not enabled still toggles.
    bool Enabled() const { return m_enabled; }
    void setEnabledFlag(bool e) { m_enabled = e; }
    // Toggles (any value other than 1 becomes 1) and raises Click.
    void toggle();

signals:
    void Click();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    qint32 m_value = 0;
    bool m_enabled = false;
    bool m_pressed = false;
};

} // namespace bvsetup
