#pragma once
// The manager's own progress bar: eleven drawn styles (Scrolling 0 to 10), an optional centred
// text, everything drawn into an off-screen image and copied to the screen in one block.

#include <QFont>
#include <QImage>
#include <QVariantMap>
#include <QWidget>

class QPainter;

class XP_ProgressBar : public QWidget
{
    Q_OBJECT

public:
    explicit XP_ProgressBar(QWidget *parent = nullptr);
    ~XP_ProgressBar() override;

    // Draws the whole control into the back buffer and shows it.
    void DrawProgressBar();
    // One-pixel line of the (translated) colour, the end point excluded.
    void DrawLine(int x1, int y1, int x2, int y2, QPainter &hdc, quint32 colour);
    // A linear gradient as a row of n + 1 lines: columns when vertical (a columns, down to
    // the bottom edge b), else rows (across to the right edge a, b rows). The colours come
    // back translated.
    void DrawGradient(quint32 &colour1, quint32 &colour2, int x, int y, int a, int b,
                      QPainter &hdc, bool &vertical);
    // Copies the back buffer from (xSrc, ySrc) to (xDst, yDst); a size of 0 or less means the
    // buffer's own.
    void pDraw(QPainter &hdc, int xSrc, int ySrc, int width, int height, int xDst, int yDst);

    quint32 Color() const { return m_colour; }
    void setColor(quint32 colour);
    void setBrushStyle(int style);
    int brushStyle() const { return m_brushStyle; }
    // The text's font is the widget's own (QWidget::setFont); it takes effect at the next drawing.
    QFont Font() const { return font(); }
    QImage Image() const { return m_picture; }
    void setImage(const QImage &picture);
    int Min() const { return m_min; }
    void setMin(int min);
    int Max() const { return m_max; }
    void setMax(int max);
    int Orientation() const { return m_orientation; }
    void setOrientation(int orientation);
    int Scrolling() const { return m_style; }
    void setScrolling(int style);
    bool ShowText() const { return m_showText; }
    void setShowText(bool show);
    QString Text() const { return m_text; }
    void setText(const QString &text);
    int value() const;
    void setValue(qint64 v);

    // The fill in percent, as drawn (over 100 is stored back as 100).
    int percentage() const { return m_percent; }
    // What the control shows: the back buffer's client part.
    QImage image() const;
    // The back buffer itself (it only grows).
    const QImage &buffer() const { return m_buffer; }

    // Property bag of the host form: keys as saved, a value only when it differs from its
    // default; reading matches keys without regard to case.
    void WriteProperties(QVariantMap &bag) const;
    void ReadProperties(const QVariantMap &bag);

signals:
    // A persisted property was changed by its setter.
    void propertyChanged(const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void ensureBackBuffer(int w, int h);
    void drawPlain(QPainter &p, int w, int h);
    void drawFrame(QPainter &p, int w, int h);
    void drawText(QPainter &p, int w, int h);
    quint32 light(int n) const;
    quint32 dark(int n) const;

    quint32 m_colour;
    int m_max = 100;
    int m_min = 0;
    int m_percent = 0;
    bool m_showText = false;
    QString m_text;
    int m_style = 0;
    int m_orientation = 0;
    int m_brushStyle = 0;
    QImage m_picture;
    QImage m_buffer;
    double m_fraction = 0;
};
