#pragma once
// Toolbar picture button: a picture on a background that swaps for a second picture while the
// mouse is over it, and clicked() when the control or any of its pictures is clicked.

#include <QPixmap>
#include <QVariantMap>
#include <QWidget>

class QLabel;
class QTimer;

class Bvbotbar7 : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QPixmap Picture READ picture WRITE setPicture)
    Q_PROPERTY(QPixmap PictureOver READ pictureOver WRITE setPictureOver)

public:
    explicit Bvbotbar7(QWidget *parent = nullptr);

    QPixmap picture() const { return m_picture; }
    void setPicture(const QPixmap &pm);
    QPixmap pictureOver() const { return m_over; }
    void setPictureOver(const QPixmap &pm);

    // A flag kept for the host; the control does not act on it, so a button whose Enabled is
    // false still raises clicked(). False on a new control.
    bool Enabled() const { return m_enabledFlag; }
    void SetEnabled(bool enabled);

    // The host's property store: "Enabled", "Picture" and "PictureOver", each only when it
    // differs from its default (false, none, none); reading matches keys without regard to case.
    void WriteProperties(QVariantMap &bag) const;
    void ReadProperties(const QVariantMap &bag);

    bool isHovering() const { return m_hovering; }
    bool showsHoverLook() const;

    QLabel *ImgOver;
    QLabel *ImgNor;
    QLabel *ImgFondo;
    QTimer *HoverTimer;

    QSize sizeHint() const override;

signals:
    void clicked();
    // A persisted property was changed by its setter.
    void propertyChanged(const QString &name);

protected:
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void watchMove(Qt::MouseButtons buttons);
    void tick();
    void hoverLook();
    void normalLook();

    QPixmap m_picture;
    QPixmap m_over;
    bool m_hovering = false;
    bool m_pressed = false;
    bool m_enabledFlag = false;
};
