/*
 * A rich-text note editor built on QTextEdit. NotaHtml holds the text and reports key presses,
 * mouse releases and context-menu requests, and EditorNota wraps it with a formatting toolbar,
 * font and size lists and an edit menu. Every button, list and menu item ends in ejecutarComando,
 * which maps a command name onto QTextEdit formatting or editing calls. After a key or a click,
 * actualizarBotones reads the format at the caret through estadoComando to set the toggle buttons,
 * and abrirMenu enables the menu items through comandoHabilitado before it shows the menu.
 * preparar must run after construction to load the starting note and apply the first font and
 * size.
 */
#include "editornota.h"

#include "colorchoice.h"
#include "conversion.h"
#include "dialogs.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace bv::agenda {

namespace {
// HTML font sizes 1..7 in points.
double puntosDeTamano(int tamano)
{
    // After clamping, the HTML size minus one is the index, so sizes of 0 or less give 7.5 pt and
    // sizes of 8 or more give 36 pt; the size list's "10" sends 10 - 5 = 5, which gives 18 pt.
    static const double puntos[] = {7.5, 10, 12, 13.5, 18, 24, 36};
    return puntos[qBound(1, tamano, 7) - 1];
}

// One toolbar button. indice is both its place on the bar and its slot in m_botones, and gaps in
// indice become separators; clave is stored as the action's data; comando is the name passed to
// ejecutarComando.
struct Boton
{
    int indice;
    const char *clave;
    const char *tooltip;
    const char *comando;
    const char *rotulo;  // the face shown on the button
};
// Indices must rise strictly, because the constructor adds one separator for each skipped number
// (4, 7, 12). m_botones has 19 slots, so no indice may exceed 18.
const Boton kBotones[] = {
    {1, "k1", "Negrita", "Bold", "N"},
    {2, "k2", "Cursiva", "Italic", "K"},
    {3, "k3", "Subrayado", "Underline", "S"},
    {5, "k4", "Color de Fuente", "ForeColor", "A"},
    {6, "k5", "Color de Fondo", "BackColor", "F"},
    {8, "k10", "Alinear a la Izquierda", "JustifyLeft", "\u2261<"},
    {9, "k11", "Centrar", "JustifyCenter", "\u2261"},
    {10, "k12", "Alinear a la Derecha", "JustifyRight", ">\u2261"},
    {11, "k13", "Justificar", "JustifyFull", "\u2263"},
    {13, "k14", "Aumentar Sangría", "Indent", "\u2192"},
    {14, "k15", "Disminuir Sangría", "Outdent", "\u2190"},
    {15, "k16", "Numeración", "InsertOrderedList", "1."},
    {16, "k17", "Viñetas", "InsertUnorderedList", "\u2022"},
};

// One edit-menu entry. indice must equal the entry's position in kMenu, because abrirMenu looks up
// m_menu by indice.
struct ItemMenu
{
    int indice;
    const char *rotulo;  // null: separator
    const char *comando;
};
// "Buscar" is not a text command: the constructor connects it to buscar() instead of
// ejecutarComando, and comandoHabilitado enables it only when the note has text.
const ItemMenu kMenu[] = {
    {0, "Cortar", "Cut"},   {1, "Copiar", "Copy"}, {2, "Pegar", "Paste"},
    {3, "Eliminar", "Delete"}, {4, nullptr, nullptr}, {5, "Seleccionar Todo", "SelectAll"},
    {6, nullptr, nullptr},  {7, "Deshacer", "Undo"}, {8, "Rehacer", "Redo"},
    {9, nullptr, nullptr},  {10, "Buscar", "Buscar"},
};
} // namespace

QString cuerpoHtml(const QString &documento)
{
    // The pattern is static so it is compiled once. It matches the opening tag with any
    // attributes, in any letter case.
    static const QRegularExpression abre(QStringLiteral("<body[^>]*>"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = abre.match(documento);
    if (!m.hasMatch())
        return {};
    const int desde = m.capturedEnd();
    int hasta = documento.lastIndexOf(QStringLiteral("</body>"), -1, Qt::CaseInsensitive);
    // A missing closing tag (lastIndexOf gives -1), or one that lies before the body opens, makes
    // the body run to the end of the document.
    if (hasta < desde)
        hasta = documento.size();
    return documento.mid(desde, hasta - desde).trimmed();
}

NotaHtml::NotaHtml(QWidget *parent)
    : QTextEdit(parent)
{
    setObjectName(QStringLiteral("WebBrowser1"));
    setAcceptRichText(true);
}

QString NotaHtml::innerHTML() const
{
    // An empty document gives an empty string. Otherwise it would give the body of the full HTML
    // document that toHtml always generates.
    if (document()->isEmpty())
        return {};
    return cuerpoHtml(toHtml());
}

void NotaHtml::setInnerHTML(const QString &html)
{
    // setHtml parses both whole documents and fragments. innerHTML afterwards returns Qt's
    // regenerated body, not this exact text.
    setHtml(html);
}

void NotaHtml::keyPressEvent(QKeyEvent *e)
{
    // The signal is sent before the key is handled, so the buttons show the format the caret had
    // before the key acted. The mouse release below emits after the base class has already moved
    // the caret.
    emit cambioCursor();
    QTextEdit::keyPressEvent(e);
}

void NotaHtml::mouseReleaseEvent(QMouseEvent *e)
{
    QTextEdit::mouseReleaseEvent(e);
    emit cambioCursor();
}

void NotaHtml::contextMenuEvent(QContextMenuEvent *e)
{
    // Our edit menu instead of the text area's own.
    e->accept();
    // The position is global, ready for QMenu::popup in abrirMenu.
    emit menuPedido(e->globalPos());
}

EditorNota::EditorNota(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("EditorNota"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);

    auto *fila = new QHBoxLayout;
    fila->setSpacing(4);
    Toolbar2 = new QToolBar(this);
    Toolbar2->setObjectName(QStringLiteral("Toolbar2"));
    Toolbar2->setIconSize(QSize(16, 16));
    Toolbar2->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Slots 0..18: slot 0 and the separator positions stay null, and boton() and actualizarBotones
    // rely on that.
    m_botones.fill(nullptr, 19);
    int siguiente = 1;
    for (const Boton &b : kBotones) {
        // Each gap between consecutive indices becomes one separator; after Underline (3) comes
        // ForeColor (5), so one separator stands for 4.
        while (siguiente < b.indice) {
            Toolbar2->addSeparator();
            ++siguiente;
        }
        QAction *a = Toolbar2->addAction(QString::fromUtf8(b.rotulo));
        a->setObjectName(QStringLiteral("Toolbar2_") + QString::number(b.indice));
        a->setToolTip(QString::fromUtf8(b.tooltip));
        a->setData(QString::fromUtf8(b.clave));
        const QString comando = QString::fromLatin1(b.comando);
        const int indice = b.indice;
        // Only the style, alignment and list buttons keep a pressed state; the colour and indent
        // buttons act once.
        if (indice == 1 || indice == 2 || indice == 3 || (indice >= 8 && indice <= 11)
            || indice == 15 || indice == 16)
            a->setCheckable(true);
        if (comando == QLatin1String("ForeColor") || comando == QLatin1String("BackColor")) {
            // Colour buttons open a picker and apply its result instead of running the command at
            // once.
            connect(a, &QAction::triggered, this, [this, indice, comando] { elegirColor(indice, comando); });
        } else {
            connect(a, &QAction::triggered, this, [this, comando] {
                ejecutarComando(comando);
                // The toggles are refreshed after the command, so pressing Centrar also clears the
                // pressed state of the other alignment buttons.
                actualizarBotones();
            });
        }
        // The first three buttons show their own effect on their face: a bold N, an italic K and
        // an underlined S.
        if (auto *tb = qobject_cast<QToolButton *>(Toolbar2->widgetForAction(a)); tb && indice <= 3) {
            QFont f = tb->font();
            f.setBold(indice == 1);
            f.setItalic(indice == 2);
            f.setUnderline(indice == 3);
            tb->setFont(f);
        }
        m_botones[indice] = a;
        ++siguiente;
    }
    fila->addWidget(Toolbar2);

    const QFont verdana(QStringLiteral("Verdana"), 8);
    QPalette lp;
    lp.setColor(QPalette::Text, bv::oleColor(0x00964B24));
    lp.setColor(QPalette::ButtonText, bv::oleColor(0x00964B24));
    CmbFuente = new QComboBox(this);
    CmbFuente->setObjectName(QStringLiteral("CmbFuente"));
    CmbFuente->addItems({QStringLiteral("Times New Roman"), QStringLiteral("Arial"),
                         QStringLiteral("Bookman Old Style"), QStringLiteral("Courier"),
                         QStringLiteral("Garamond"), QStringLiteral("Lucida Console"),
                         QStringLiteral("Symbol"), QStringLiteral("Tahoma"), QStringLiteral("Verdana")});
    cmbTamFuen = new QComboBox(this);
    cmbTamFuen->setObjectName(QStringLiteral("cmbTamFuen"));
    cmbTamFuen->addItems({QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10"),
                          QStringLiteral("11"), QStringLiteral("12")});
    for (QComboBox *c : {CmbFuente, cmbTamFuen}) {
        c->setFont(verdana);
        c->setPalette(lp);
        // Index -1 leaves both lists blank until preparar selects their first entries.
        c->setCurrentIndex(-1);
    }
    connect(CmbFuente, &QComboBox::activated, this, [this](int i) {
        ejecutarComando(QStringLiteral("FontName"), CmbFuente->itemText(i));
    });
    connect(cmbTamFuen, &QComboBox::activated, this, [this](int i) {
        // The list shows points, but the command takes an HTML size 1..7, hence minus 5: "8"
        // becomes 3 and "12" becomes 7.
        ejecutarComando(QStringLiteral("FontSize"), cmbTamFuen->itemText(i).toInt() - 5);
    });
    fila->addWidget(CmbFuente);
    fila->addWidget(cmbTamFuen);
    fila->addStretch();
    col->addLayout(fila);

    WebBrowser1 = new NotaHtml(this);
    WebBrowser1->setStyleSheet(QStringLiteral("QTextEdit { border: 1px solid %1; }")
                                   .arg(bv::oleColor(0x00964B24).name()));
    col->addWidget(WebBrowser1, 1);
    connect(WebBrowser1, &NotaHtml::cambioCursor, this, &EditorNota::actualizarBotones);
    connect(WebBrowser1, &NotaHtml::menuPedido, this, [this](const QPoint &p) { abrirMenu(p); });

    PopUpEdicion = new QMenu(QStringLiteral("&Edición"), this);
    PopUpEdicion->setObjectName(QStringLiteral("PopUpEdicion"));
    for (const ItemMenu &m : kMenu) {
        QAction *a = nullptr;
        if (!m.rotulo) {
            a = PopUpEdicion->addSeparator();
        } else {
            a = PopUpEdicion->addAction(QString::fromUtf8(m.rotulo));
            const QString comando = QString::fromLatin1(m.comando);
            if (comando == QLatin1String("Buscar"))
                connect(a, &QAction::triggered, this, &EditorNota::buscar);
            else
                connect(a, &QAction::triggered, this, [this, comando] { ejecutarComando(comando); });
        }
        // Separators are also named and stored, so each position in m_menu matches kMenu's indice.
        a->setObjectName(QStringLiteral("SubMnuBrowser_") + QString::number(m.indice));
        m_menu << a;
    }
    m_menu[0]->setVisible(false);  // "Cortar" is never offered
}

QAction *EditorNota::boton(int indice) const
{
    // An out-of-range index gives null rather than failing.
    return indice >= 0 && indice < m_botones.size() ? m_botones[indice] : nullptr;
}

QAction *EditorNota::itemMenu(int indice) const
{
    return indice >= 0 && indice < m_menu.size() ? m_menu[indice] : nullptr;
}

void EditorNota::preparar(const QString &carpeta)
{
    const QString ruta = carpeta + QStringLiteral("/nueva.htm");
    QFile f(ruta);
    // The file is created empty only when it is missing; an existing file is not touched.
    if (!f.exists() && f.open(QIODevice::WriteOnly))
        f.close();
    QString html;
    if (f.open(QIODevice::ReadOnly)) {
        // The file is decoded in the local 8-bit encoding. If it cannot be opened, the note starts
        // empty.
        html = QString::fromLocal8Bit(f.readAll());
        f.close();
    }
    // Only text that contains a <body tag is cut down to its body; any other text is taken whole
    // as the note.
    const QString cuerpo = html.contains(QLatin1String("<body"), Qt::CaseInsensitive) ? cuerpoHtml(html) : html;
    WebBrowser1->setInnerHTML(cuerpo);
    CmbFuente->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, so the font and size are applied here explicitly.
    ejecutarComando(QStringLiteral("FontName"), CmbFuente->itemText(0));
    cmbTamFuen->setCurrentIndex(0);
    ejecutarComando(QStringLiteral("FontSize"), cmbTamFuen->itemText(0).toInt() - 5);
}

void EditorNota::ejecutarComando(const QString &c, const QVariant &valor)
{
    NotaHtml *t = WebBrowser1;
    QTextCharFormat fmt;
    if (c == QLatin1String("Bold")) {
        // Bold toggles on the weight at the caret: any weight from Bold upwards counts as bold and
        // turns back to Normal.
        fmt.setFontWeight(t->fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
        t->mergeCurrentCharFormat(fmt);
    } else if (c == QLatin1String("Italic")) {
        t->setFontItalic(!t->fontItalic());
    } else if (c == QLatin1String("Underline")) {
        t->setFontUnderline(!t->fontUnderline());
    } else if (c == QLatin1String("ForeColor")) {
        // valor carries the colour as an unsigned number for bv::oleColor; the colour buttons pass
        // the picker's result.
        t->setTextColor(bv::oleColor(valor.toUInt()));
    } else if (c == QLatin1String("BackColor")) {
        t->setTextBackgroundColor(bv::oleColor(valor.toUInt()));
    } else if (c == QLatin1String("FontName")) {
        t->setFontFamily(valor.toString());
    } else if (c == QLatin1String("FontSize")) {
        t->setFontPointSize(puntosDeTamano(valor.toInt()));
    } else if (c == QLatin1String("JustifyLeft")) {
        // AlignAbsolute keeps left and right literal even in right-to-left text; centre and
        // justify need no such flag.
        t->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    } else if (c == QLatin1String("JustifyCenter")) {
        t->setAlignment(Qt::AlignHCenter);
    } else if (c == QLatin1String("JustifyRight")) {
        t->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    } else if (c == QLatin1String("JustifyFull")) {
        t->setAlignment(Qt::AlignJustify);
    } else if (c == QLatin1String("Indent") || c == QLatin1String("Outdent")) {
        QTextCursor cur = t->textCursor();
        QTextBlockFormat b = cur.blockFormat();
        // Outdent never takes the indent below zero.
        b.setIndent(qMax(0, b.indent() + (c == QLatin1String("Indent") ? 1 : -1)));
        cur.setBlockFormat(b);
    } else if (c == QLatin1String("InsertOrderedList") || c == QLatin1String("InsertUnorderedList")) {
        const auto estilo = c == QLatin1String("InsertOrderedList") ? QTextListFormat::ListDecimal
                                                                     : QTextListFormat::ListDisc;
        QTextCursor cur = t->textCursor();
        if (QTextList *lista = cur.currentList(); lista && lista->format().style() == estilo) {
            // The same button again takes the paragraph out of the list.
            lista->remove(cur.block());
            // The paragraph's own indent is also reset to zero once it leaves the list.
            QTextBlockFormat b = cur.blockFormat();
            b.setIndent(0);
            cur.setBlockFormat(b);
        } else {
            // If there is no list, or a list of another style, a new list of the chosen style
            // starts at the caret's paragraph.
            cur.createList(estilo);
        }
    } else if (c == QLatin1String("Cut")) {
        t->cut();
    } else if (c == QLatin1String("Copy")) {
        t->copy();
    } else if (c == QLatin1String("Paste")) {
        t->paste();
    } else if (c == QLatin1String("Delete")) {
        // Delete removes only the selected text; with no selection nothing changes.
        t->textCursor().removeSelectedText();
    } else if (c == QLatin1String("SelectAll")) {
        t->selectAll();
    } else if (c == QLatin1String("Undo")) {
        t->undo();
    } else if (c == QLatin1String("Redo")) {
        t->redo();
    }
}

bool EditorNota::estadoComando(const QString &c) const
{
    const NotaHtml *t = WebBrowser1;
    // Only the horizontal bits are kept, so vertical alignment never affects the answer.
    const Qt::Alignment al = t->alignment() & Qt::AlignHorizontal_Mask;
    const QTextList *lista = t->textCursor().currentList();
    // "bold", "Italic" and "Underline" match in any letter case; the other names must match
    // exactly.
    if (c.compare(QLatin1String("bold"), Qt::CaseInsensitive) == 0)
        return t->fontWeight() >= QFont::Bold;
    if (c.compare(QLatin1String("Italic"), Qt::CaseInsensitive) == 0)
        return t->fontItalic();
    if (c.compare(QLatin1String("Underline"), Qt::CaseInsensitive) == 0)
        return t->fontUnderline();
    if (c == QLatin1String("JustifyLeft"))
        return al.testFlag(Qt::AlignLeft) || al == Qt::Alignment();
    if (c == QLatin1String("JustifyCenter"))
        return al.testFlag(Qt::AlignHCenter);
    if (c == QLatin1String("JustifyRight"))
        return al.testFlag(Qt::AlignRight);
    if (c == QLatin1String("JustifyFull"))
        return al.testFlag(Qt::AlignJustify);
    if (c == QLatin1String("InsertOrderedList"))
        return lista && lista->format().style() == QTextListFormat::ListDecimal;
    if (c == QLatin1String("InsertUnorderedList"))
        return lista && lista->format().style() == QTextListFormat::ListDisc;
    // An unknown command reports false, so its button shows as not pressed.
    return false;
}

bool EditorNota::comandoHabilitado(const QString &c) const
{
    const NotaHtml *t = WebBrowser1;
    const bool seleccion = t->textCursor().hasSelection();
    if (c == QLatin1String("Cut") || c == QLatin1String("Copy") || c == QLatin1String("Delete"))
        return seleccion;
    if (c == QLatin1String("Paste"))
        return t->canPaste();
    if (c == QLatin1String("SelectAll"))
        return !t->document()->isEmpty();
    if (c == QLatin1String("Undo"))
        return t->document()->isUndoAvailable();
    if (c == QLatin1String("Redo"))
        return t->document()->isRedoAvailable();
    if (c == QLatin1String("Buscar"))
        return !t->toPlainText().isEmpty();
    // Any command not listed here, formatting commands included, is reported as disabled.
    return false;
}

void EditorNota::actualizarBotones()
{
    // The lower-case "bold" works because estadoComando compares it without regard to case.
    static const struct { int indice; const char *comando; } kEstado[] = {
        {1, "bold"}, {2, "Italic"}, {3, "Underline"}, {8, "JustifyLeft"}, {9, "JustifyCenter"},
        {10, "JustifyRight"}, {11, "JustifyFull"}, {15, "InsertOrderedList"}, {16, "InsertUnorderedList"},
    };
    for (const auto &e : kEstado)
        if (QAction *a = boton(e.indice))
            a->setChecked(estadoComando(QString::fromLatin1(e.comando)));
}

void EditorNota::abrirMenu(const QPoint &pos, bool mostrar)
{
    for (const ItemMenu &m : kMenu)
        if (m.comando)
            m_menu[m.indice]->setEnabled(comandoHabilitado(QString::fromLatin1(m.comando)));
    if (mostrar)
        PopUpEdicion->popup(pos);
}

void EditorNota::elegirColor(int indice, const QString &comando)
{
    QAction *a = boton(indice);
    QWidget *b = Toolbar2->widgetForAction(a);
    QWidget *dueno = window();
    // The button stays drawn pressed while the picker is open and is released after it closes.
    if (auto *tb = qobject_cast<QToolButton *>(b))
        tb->setDown(true);
    // Below the button, in twips of the dialog's client area.
    QPoint p = b ? b->mapTo(dueno, QPoint(0, b->height())) : QPoint();
    // The dialog takes twips, so the pixel position is multiplied by 15; a button whose
    // bottom-left corner is at (120, 22) gives (1800, 330).
    const qint32 color = ElegirColor(dueno, p.x() * 15, p.y() * 15);
    // A negative result means no colour was chosen, and the text keeps its colour.
    if (color >= 0)
        ejecutarComando(comando, static_cast<quint32>(color));
    if (auto *tb = qobject_cast<QToolButton *>(b))
        tb->setDown(false);
    Toolbar2->update();
}

void EditorNota::buscar()
{
    WebBrowser1->setFocus();
    bv::InputRequest r;
    r.prompt = QStringLiteral("Buscar:");
    const QVariant v = bv::dialogs().inputBox(r);
    // A cancelled box (an invalid value) or an empty search text does nothing.
    if (!v.isValid() || v.toString().isEmpty())
        return;
    // The search starts at the caret. On a miss it starts again once from the top, so text found
    // only before the caret is still reached; if that also misses, only the caret has moved.
    if (!WebBrowser1->find(v.toString())) {
        WebBrowser1->moveCursor(QTextCursor::Start);
        WebBrowser1->find(v.toString());
    }
}

} // namespace bv::agenda
