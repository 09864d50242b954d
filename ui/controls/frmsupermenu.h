#pragma once
// A borderless popup drawn by its own code, offering one of five kinds of choice under a
// toolbar button: 0 table size, 1 colour, 2 font name, 3 text size, 4 picture. It never takes
// the focus; the caller shows it, waits until it hides and reads the results.

#include <QImage>
#include <functional>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QStringList>
#include <QWidget>

class QTimer;

class FrmSuperMenu : public QWidget
{
    Q_OBJECT

public:
    enum Kind { Table = 0, Colours = 1, Fonts = 2, Sizes = 3, Pictures = 4 };

    explicit FrmSuperMenu(QWidget *parent = nullptr);
    ~FrmSuperMenu() override;

    // Results, read after the popup has hidden.
    int TablaX = 0;
    int TablaY = 0;
    int ResultSize = 0;
    QString ResultFontName;
    bool MoreColor = false;
    qint32 ResultColor = -1;
    int ResultSmyle = 0;

    // Lays the popup out for a kind at (x, y) twips from the top-left of the owner's client
    // area, draws it and shows it on top without activating it. The image list (pictures of
    // one size) serves kind 4 only.
    void ShowPopMenu(int sMenuType, QWidget *owner, int x, int y,
                     const QList<QPixmap> &imagelist = {});
    // Moves the current item by +1 or -1, wrapping at both ends.
    void SelectIndex(int newIndex);
    // Takes the current item as the result and hides.
    void Acept();

    int kind() const { return m_kind; }
    int currentIndex() const { return m_current; }
    int itemCount() const { return m_items.size(); }
    // Item i as a rectangle of client pixels (right and bottom excluded, as QRect::contains).
    QRect itemRect(int i) const;
    // The first item that holds a client point, or -1.
    int itemAt(const QPoint &pos) const;
    quint32 hoverFill() const { return m_hoverFill; }
    const QImage &buffer() const { return m_buffer; }

    static const QList<quint32> &colourTable();
    static const QStringList &fontNames();
    static const QStringList &sizeTexts();

signals:
    void hidden();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

    // Pointer position in screen pixels, and whether the window under it is this popup.
    virtual QPoint pointerPos() const;
    virtual bool pointerOverPopup() const;

private:
    struct Item
    {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool contains(int x, int y) const { return left <= x && x < right && top <= y && y < bottom; }
    };

    void draw(int x, int y);
    void drawTable(QPainter &p, int x, int y);
    void drawColours(QPainter &p, int x, int y);
    void drawFonts(QPainter &p, int x, int y);
    void drawSizes(QPainter &p, int x, int y);
    void drawPictures(QPainter &p, int x, int y);
    void drawRows(QPainter &p, int x, int y, const std::function<void(QPainter &, int, bool)> &text);
    void oneShotCheck();
    void resizePixels(int w, int h);

    int m_kind = 0;
    int m_current = -1;
    quint32 m_hoverFill = 0;
    QList<Item> m_items;
    QList<quint32> m_colours;
    QStringList m_texts;
    QList<QPixmap> m_images;
    QImage m_buffer;
    QTimer *m_timer1;
};
