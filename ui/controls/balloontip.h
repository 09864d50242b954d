#pragma once
// A balloon tip: title, icon and text on pale yellow, shown near the pointer.

#include <QWidget>

namespace bv {

class BalloonTip : public QWidget
{
    Q_OBJECT

public:
    // Icons: 0 none, 1 information, 2 warning, 3 error.
    BalloonTip(const QString &text, const QString &title, int icon, QWidget *owner);

    QString text() const { return m_text; }
    QString title() const { return m_title; }
    int icon() const { return m_icon; }

    // Shows the tip with its pointer at a screen point, without taking the focus.
    void showAt(const QPoint &globalPos);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QString m_title;
    int m_icon;
};

} // namespace bv
