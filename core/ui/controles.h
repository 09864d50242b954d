#pragma once
// The form control library: picture push buttons, letter, number and date fields, check boxes
// and the help bar. The bv:: classes hold the behaviour; the global classes carry the names the
// forms use (the "2" versions add what the form binding reads: DataField, Tabla, ValorDefecto).

#include <QAbstractButton>
#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>

class QAction;

namespace bv {

// Push button with an optional 16 x 16 picture left of its caption and a hover colour.
class PictureButton : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(QColor ForeColor READ foreColor WRITE setForeColor)
    Q_PROPERTY(QColor ForeHover READ foreHover WRITE setForeHover)
    Q_PROPERTY(int IdImg READ idImg WRITE setIdImg)
    Q_PROPERTY(int TipoIcon READ tipoIcon WRITE setTipoIcon)
    Q_PROPERTY(QPixmap Picture READ picture WRITE setPicture)
    Q_PROPERTY(QString Tag READ tag WRITE setTag)
    Q_PROPERTY(int Index READ index WRITE setIndex)

public:
    explicit PictureButton(QWidget *parent = nullptr);
    PictureButton(const QString &caption, QWidget *parent = nullptr);

    QString caption() const { return text(); }
    void setCaption(const QString &caption);
    QColor foreColor() const { return m_foreColor; }
    void setForeColor(const QColor &c);
    QColor foreHover() const { return m_foreHover; }
    void setForeHover(const QColor &c);
    // Picture number of the dialogs' picture list, used by the form dressing when tipoIcon is 0.
    int idImg() const { return m_idImg; }
    void setIdImg(int id) { m_idImg = id; }
    int tipoIcon() const { return m_tipoIcon; }
    void setTipoIcon(int t) { m_tipoIcon = t; }
    QPixmap picture() const { return m_picture; }
    void setPicture(const QPixmap &pm);
    QString tag() const { return m_tag; }
    void setTag(const QString &tag) { m_tag = tag; }
    // Position in a control array; clickedIndex() carries it.
    int index() const { return m_index; }
    void setIndex(int i) { m_index = i; }
    bool isHovered() const { return m_hover; }

    QSize sizeHint() const override;

signals:
    void clickedIndex(int index);

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    void init();
    QColor m_foreColor;
    QColor m_foreHover;
    QPixmap m_picture;
    QString m_tag;
    int m_idImg = 0;
    int m_tipoIcon = 0;
    int m_index = -1;
    bool m_hover = false;
};

// Letter field. keyPress() lets a handler change or drop (set to 0) the typed character.
class TextField : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QString Text READ text WRITE setText USER true)
    Q_PROPERTY(int MaxLength READ maxLength WRITE setMaxLength)
    Q_PROPERTY(QString PasswordChar READ passwordChar WRITE setPasswordChar)
    Q_PROPERTY(bool Locked READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(int Alignment READ vbAlignment WRITE setVbAlignment)
    Q_PROPERTY(QString TextoAyuda READ textoAyuda WRITE setTextoAyuda)
    Q_PROPERTY(bool Lupa READ hasLupa WRITE setLupa)
    Q_PROPERTY(QString Tag READ tag WRITE setTag)

public:
    explicit TextField(QWidget *parent = nullptr);

    QString passwordChar() const { return m_passwordChar; }
    // Empty: the text shows; else every character shows as the given one.
    void setPasswordChar(const QString &c);
    // 0 left, 1 right, 2 centre.
    int vbAlignment() const;
    void setVbAlignment(int a);
    QString textoAyuda() const { return m_ayuda; }
    void setTextoAyuda(const QString &t) { m_ayuda = t; }
    bool hasLupa() const { return m_lupa != nullptr; }
    // Shows or hides the magnifier button at the field's right end.
    void setLupa(bool on);
    QString tag() const { return m_tag; }
    void setTag(const QString &tag) { m_tag = tag; }

signals:
    void keyPress(int &keyAscii);
    void keyDown(int keyCode, int shift);
    void lupaClicked();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    // Gives keyPress a say over the character; true when the event was consumed.
    bool filterKey(QKeyEvent *e);

private:
    QString m_passwordChar;
    QString m_ayuda;
    QString m_tag;
    QAction *m_lupa = nullptr;
};

// Number field: at most Enteros integer digits and Decimales decimals (decimal comma),
// kept between LimiteI and LimiteS when those differ.
class NumberField : public TextField
{
    Q_OBJECT
    Q_PROPERTY(int Enteros READ enteros WRITE setEnteros)
    Q_PROPERTY(int Decimales READ decimales WRITE setDecimales)
    Q_PROPERTY(double LimiteI READ limiteI WRITE setLimiteI)
    Q_PROPERTY(double LimiteS READ limiteS WRITE setLimiteS)
    Q_PROPERTY(double Value READ value WRITE setValue)

public:
    explicit NumberField(QWidget *parent = nullptr);

    int enteros() const { return m_enteros; }
    void setEnteros(int n);
    int decimales() const { return m_decimales; }
    void setDecimales(int n);
    double limiteI() const { return m_min; }
    void setLimiteI(double v);
    double limiteS() const { return m_max; }
    void setLimiteS(double v);

    // The number shown (0 when the field is empty).
    double value() const;
    void setValue(double v);
    bool isEmpty() const { return text().trimmed().isEmpty(); }
    // Formats what was typed and brings it within the limits.
    void normalise();

protected:
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void updateValidator();
    int m_enteros = 10;
    int m_decimales = 0;
    double m_min = 0;
    double m_max = 0;
};

// Date field holding "dd/mm/yyyy" (or nothing, when PermitirNulo).
class DateField : public TextField
{
    Q_OBJECT
    Q_PROPERTY(QString FormatoFecha READ formatoFecha WRITE setFormatoFecha)
    Q_PROPERTY(QString MiFormato READ miFormato WRITE setMiFormato)
    Q_PROPERTY(bool PermitirNulo READ permitirNulo WRITE setPermitirNulo)
    Q_PROPERTY(QDate Date READ date WRITE setDate)

public:
    explicit DateField(QWidget *parent = nullptr);

    QString formatoFecha() const { return m_formato; }
    void setFormatoFecha(const QString &f) { m_formato = f; }
    QString miFormato() const { return m_miFormato; }
    void setMiFormato(const QString &f) { m_miFormato = f; }
    bool permitirNulo() const { return m_nulo; }
    void setPermitirNulo(bool on) { m_nulo = on; }

    QDate date() const;
    void setDate(const QDate &d);
    // Reads short forms (1/2/24, 01022024) into "dd/mm/yyyy"; a text that is no date goes
    // back to the last good value (or to nothing when PermitirNulo).
    void normalise();
    // The impossible date that normalise() last took out of the box, until the text changes
    // again: a form that saves can still refuse what was typed.
    QString textoDescartado() const { return m_descartado; }
    // Parses the forms normalise() accepts; invalid QDate when none fits.
    static QDate parse(const QString &text);

protected:
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QString m_formato = QStringLiteral("dd/mm/yyyy");
    QString m_miFormato;
    QString m_descartado;
    QString m_lastGood;
    bool m_nulo = true;
};

// Check box with Value 1/0 and the caption on either side (Alineacion 0 left box, 1 right box).
class CheckBox : public QCheckBox
{
    Q_OBJECT
    Q_PROPERTY(int Value READ value WRITE setValue USER true)
    Q_PROPERTY(QString Caption READ text WRITE setText)
    Q_PROPERTY(int Alineacion READ alineacion WRITE setAlineacion)
    Q_PROPERTY(QString TextoAyuda READ textoAyuda WRITE setTextoAyuda)
    Q_PROPERTY(QString Tag READ tag WRITE setTag)

public:
    explicit CheckBox(QWidget *parent = nullptr);

    int value() const { return isChecked() ? 1 : 0; }
    void setValue(int v) { setChecked(v != 0); }
    int alineacion() const { return m_alineacion; }
    void setAlineacion(int a);
    QString textoAyuda() const { return m_ayuda; }
    void setTextoAyuda(const QString &t) { m_ayuda = t; }
    QString tag() const { return m_tag; }
    void setTag(const QString &tag) { m_tag = tag; }

signals:
    void keyPress(int &keyAscii);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    int m_alineacion = 0;
    QString m_ayuda;
    QString m_tag;
};

// Shows the TextoAyuda of whichever widget of its window has the focus.
class HelpBar : public QLabel
{
    Q_OBJECT
public:
    explicit HelpBar(QWidget *parent = nullptr);

private:
    void focusMoved(QWidget *old, QWidget *now);
};

} // namespace bv

// The names the forms use.

class RiZodoz : public bv::PictureButton
{
    Q_OBJECT
public:
    using bv::PictureButton::PictureButton;
};

class VeZaviv2 : public bv::PictureButton
{
    Q_OBJECT
public:
    using bv::PictureButton::PictureButton;
};

class txtLetras : public bv::TextField
{
    Q_OBJECT
public:
    using bv::TextField::TextField;
};

class txtLetras2 : public bv::TextField
{
    Q_OBJECT
    Q_PROPERTY(QString DataField MEMBER DataField)
    Q_PROPERTY(QString Tabla MEMBER Tabla)
    Q_PROPERTY(QString ValorDefecto MEMBER ValorDefecto)
public:
    using bv::TextField::TextField;
    // Read by the form binding.
    QString DataField;
    QString Tabla;
    QString ValorDefecto;
};

class txtNum : public bv::NumberField
{
    Q_OBJECT
public:
    using bv::NumberField::NumberField;
};

class txtNum2 : public bv::NumberField
{
    Q_OBJECT
    Q_PROPERTY(QString DataField MEMBER DataField)
    Q_PROPERTY(QString Tabla MEMBER Tabla)
    Q_PROPERTY(QString ValorDefecto MEMBER ValorDefecto)
public:
    using bv::NumberField::NumberField;
    // Read by the form binding.
    QString DataField;
    QString Tabla;
    QString ValorDefecto;
};

class txtFec : public bv::DateField
{
    Q_OBJECT
public:
    using bv::DateField::DateField;
};

class txtFec2 : public bv::DateField
{
    Q_OBJECT
    Q_PROPERTY(QString DataField MEMBER DataField)
    Q_PROPERTY(QString Tabla MEMBER Tabla)
    Q_PROPERTY(QString ValorDefecto MEMBER ValorDefecto)
public:
    using bv::DateField::DateField;
    // Read by the form binding.
    QString DataField;
    QString Tabla;
    QString ValorDefecto;
};

class BvCheck : public bv::CheckBox
{
    Q_OBJECT
public:
    using bv::CheckBox::CheckBox;
};

class BvCheck2 : public bv::CheckBox
{
    Q_OBJECT
    Q_PROPERTY(QString DataField MEMBER DataField)
    Q_PROPERTY(QString Tabla MEMBER Tabla)
    Q_PROPERTY(QString ValorDefecto MEMBER ValorDefecto)
public:
    using bv::CheckBox::CheckBox;
    // Read by the form binding.
    QString DataField;
    QString Tabla;
    QString ValorDefecto;
};

class RiZiriz : public bv::HelpBar
{
    Q_OBJECT
public:
    using bv::HelpBar::HelpBar;
};

class RaDerad2 : public bv::HelpBar
{
    Q_OBJECT
public:
    using bv::HelpBar::HelpBar;
};
