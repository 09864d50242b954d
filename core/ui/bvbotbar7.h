#pragma once
// Toolbar picture button: a picture on a background that swaps for a second picture while the
// mouse is over it, and clicked() when the control or any of its pictures is clicked.

#include <QPixmap>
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

    bool isHovering() const { return m_hovering; }
    bool showsHoverLook() const;

    QLabel *ImgOver;
    QLabel *ImgNor;
    QLabel *ImgFondo;
    QTimer *HoverTimer;

    QSize sizeHint() const override;

signals:
    void clicked();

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
};
