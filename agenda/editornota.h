#pragma once
// The task's note editor: a rich-text area (WebBrowser1) whose body HTML is the note, a
// formatting toolbar (Toolbar2) with a font list (CmbFuente) and a size list (cmbTamFuen), and
// an edit menu on the right mouse button (PopUpEdicion).

#include <QTextEdit>
#include <QWidget>

class QAction;
class QComboBox;
class QMenu;
class QToolBar;

namespace bv::agenda {

// The rich-text area. Its property innerHTML is the HTML inside <body> (what tareas.Nota keeps).
class NotaHtml : public QTextEdit
{
    Q_OBJECT
    Q_PROPERTY(QString innerHTML READ innerHTML WRITE setInnerHTML)

public:
    explicit NotaHtml(QWidget *parent = nullptr);
    QString innerHTML() const;
    void setInnerHTML(const QString &html);

signals:
    // A key went down (before it acts) or the mouse was clicked in the text.
    void cambioCursor();
    void menuPedido(const QPoint &globalPos);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
};

// The body of an HTML document ("" when it has none): the text between <body ...> and </body>.
QString cuerpoHtml(const QString &documento);

class EditorNota : public QWidget
{
    Q_OBJECT

public:
    explicit EditorNota(QWidget *parent = nullptr);

    // Creates <carpeta>/nueva.htm empty when missing and starts the note as its body; selects
    // the first font and the first size.
    void preparar(const QString &carpeta);

    // Sends one formatting command ("Bold", "FontSize", "ForeColor", ...) with its value.
    void ejecutarComando(const QString &comando, const QVariant &valor = {});
    // The value of a state command at the caret ("bold", "JustifyCenter", ...).
    bool estadoComando(const QString &comando) const;
    // Enabled state of an edit-menu command ("Copy", "Paste", "Undo", ...).
    bool comandoHabilitado(const QString &comando) const;
    // Shows the pressed state of the toggle buttons from the text at the caret.
    void actualizarBotones();
    // Enables the menu's items and shows it at `pos` (not shown when pos is null: tests).
    void abrirMenu(const QPoint &pos, bool mostrar = true);

    NotaHtml *WebBrowser1 = nullptr;
    QToolBar *Toolbar2 = nullptr;
    QComboBox *CmbFuente = nullptr;
    QComboBox *cmbTamFuen = nullptr;
    QMenu *PopUpEdicion = nullptr;
    // Buttons of Toolbar2 by index 1..18 (null for the separators 4, 7, 12, 17, 18).
    QAction *boton(int indice) const;
    // Items of SubMnuBrowser by index 0..10.
    QAction *itemMenu(int indice) const;

private:
    void elegirColor(int indice, const QString &comando);
    void buscar();
    QList<QAction *> m_botones;
    QList<QAction *> m_menu;
};

} // namespace bv::agenda
