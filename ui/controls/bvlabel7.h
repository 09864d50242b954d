#pragma once
// The hover label: one line of text on the host's background; while the pointer rests on it a
// rounded frame and a pale gradient appear behind the text and the text takes the hover colour.
// A click raises clicked(); a double click is one click, its second press is not another.
// Globo() attaches a balloon tip.

#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

class QLabel;
class QTimer;

namespace bv {
class BalloonTip;
}

class BvLabel7 : public QWidget
{
    Q_OBJECT

public:
    // The manager's build carries an icon; the agenda's build keeps the text at the left and
    // stores placement values for its host.
    enum class Build { Manager, Agenda };

    static constexpr quint32 HoverColour = 0x00C65D21;

    explicit BvLabel7(QWidget *parent = nullptr, Build build = Build::Manager);
    ~BvLabel7() override;

    Build build() const { return m_build; }

    // The text's current colour (the hover colour while hovered).
    quint32 ForeColor() const { return m_currentColour; }
    // Sets the text colour and the colour restored when the hover ends.
    void SetForeColor(quint32 colour);
    // A flag kept for the host; the control does not act on it.
    bool Enabled() const { return m_enabledFlag; }
    void SetEnabled(bool enabled);
    QFont Font() const;
    void SetFont(const QFont &font);
    QPixmap Picture() const { return m_picture; }
    void SetPicture(const QPixmap &picture);
    QString Texto() const;
    void SetTexto(const QString &text);

    // Balloon tip shown when the pointer rests on the control; a later call replaces it.
    // Icons: 0 none, 1 information, 2 warning, 3 error.
    void Globo(const QString &valor, const QString &titulo, int icono);
    // The agenda's form: title "Copias", warning icon.
    void Globo(const QString &valor);
    bv::BalloonTip *balloon() const { return m_balloon; }

    // Agenda build: values stored for the host, they change nothing on the screen.
    float storedTop() const { return m_top; }
    void setStoredTop(float v);
    float storedLeft() const { return m_left; }
    void setStoredLeft(float v);
    float storedHeight() const { return m_height; }
    void setStoredHeight(float v);
    float storedWidth() const { return m_width; }
    void setStoredWidth(float v);
    QString storedTag() const { return m_tag; }
    void setStoredTag(const QString &v);
    QString storedToolTipText() const { return m_toolTipText; }
    void setStoredToolTipText(const QString &v);
    bool storedVisible() const { return m_visible; }
    void setStoredVisible(bool v);
    quint32 backColor() const;
    void setBackColor(quint32 colour);

    bool isHovered() const { return m_hovered; }
    bool hoverLookShown() const;
    bool hoverCheckRunning() const;

    // The host's property store: keys as saved, only values that differ from their default.
    void WriteProperties(QVariantMap &bag) const;
    void ReadProperties(const QVariantMap &bag);

signals:
    void clicked();
    // A persisted property was changed by its setter.
    void propertyChanged(const QString &name);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

    // Whether the window under the pointer is this control (its text and pictures included).
    virtual bool pointerIsOver() const;

private:
    void hoverTick();
    void setHoverLook(bool on);
    void setTextColour(quint32 colour);
    void layoutParts();
    void showText();
    void mark(const char *name);

    Build m_build;
    QLabel *m_label;
    QLabel *m_icon = nullptr;
    QLabel *m_img;
    QWidget *m_frame;
    QTimer *m_hoverTimer;
    QPointer<bv::BalloonTip> m_balloon;
    QPixmap m_picture;
    QString m_text = QStringLiteral("Label1");
    quint32 m_normalColour = 0x00000000;
    quint32 m_currentColour = 0;
    bool m_hovered = false;
    bool m_enabledFlag = false;
    bool m_pressed = false;
    float m_top = 0, m_left = 0, m_height = 0, m_width = 0;
    QString m_tag, m_toolTipText;
    bool m_visible = true;
};
