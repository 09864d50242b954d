/*
 * Puts the dialog provider into effect with widgets. Message and input requests go through MsgFrm,
 * standard boxes through QMessageBox with Spanish buttons, and file and folder choices through
 * QFileDialog. Each standard-box button carries its answer code as a property, and that code is
 * read back from the clicked button. installWidgetDialogs registers one static instance, so every
 * call returns the same object.
 */
#include "widgetdialogs.h"

#include "msgfrm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace bv {

int WidgetDialogs::messageBox(MessageRequest &request)
{
    // Works on a copy, so the caller's width is cleared only for the box when the width factor is
    // off. The width that prepareMessage computes is written back only when the factor is on.
    MessageRequest r = request;
    if (!m_widthFactor)
        r.ancho = 0;
    MsgFrm box;
    box.prepareMessage(r);
    if (m_widthFactor)
        request.ancho = r.ancho;
    // Starts at 0, so a box closed without a button returns 0.
    box.ButtonResult = 0;
    box.exec();
    return box.ButtonResult;
}

QVariant WidgetDialogs::inputBox(const InputRequest &request)
{
    MsgFrm box;
    box.prepareInput(request);
    // -1 marks a cancel: if no button sets a result before exec ends, an invalid QVariant is
    // returned.
    box.ButtonResult = -1;
    box.exec();
    if (box.ButtonResult == -1)
        return {};
    return box.inputResult();
}

int WidgetDialogs::standardBox(const StandardRequest &request)
{
    QMessageBox box;
    box.setWindowTitle(request.title);
    box.setText(request.text);
    box.setTextFormat(Qt::PlainText);
    // Bits 16 to 64 choose the icon. For example, flags 36 give 36 & 112 = 32, a Question icon,
    // and 36 & 7 = 4, Sí/No buttons.
    switch (request.flags & 112) {
    case 16: box.setIcon(QMessageBox::Critical); break;
    case 32: box.setIcon(QMessageBox::Question); break;
    case 48: box.setIcon(QMessageBox::Warning); break;
    case 64: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    struct B { const char *text; int value; QMessageBox::ButtonRole role; };
    QList<B> buttons;
    // The low three bits choose the button set. Each entry pairs a caption with its answer code
    // and a QMessageBox role.
    switch (request.flags & 7) {
    case 1: buttons = {{"Aceptar", 1, QMessageBox::AcceptRole}, {"Cancelar", 2, QMessageBox::RejectRole}}; break;
    case 2:
        buttons = {{"&Anular", 3, QMessageBox::RejectRole}, {"&Reintentar", 4, QMessageBox::AcceptRole},
                   {"&Omitir", 5, QMessageBox::AcceptRole}};
        break;
    case 3:
        buttons = {{"&Sí", 6, QMessageBox::YesRole}, {"&No", 7, QMessageBox::NoRole},
                   {"Cancelar", 2, QMessageBox::RejectRole}};
        break;
    case 4: buttons = {{"&Sí", 6, QMessageBox::YesRole}, {"&No", 7, QMessageBox::NoRole}}; break;
    case 5: buttons = {{"&Reintentar", 4, QMessageBox::AcceptRole}, {"Cancelar", 2, QMessageBox::RejectRole}}; break;
    default: buttons = {{"Aceptar", 1, QMessageBox::AcceptRole}}; break;
    }
    QList<QAbstractButton *> made;
    QAbstractButton *escape = nullptr;
    for (const B &b : buttons) {
        QAbstractButton *btn = box.addButton(QString::fromUtf8(b.text), b.role);
        btn->setProperty("answer", b.value);
        made << btn;
        // Escape goes to Cancelar (2) whenever there is one, and otherwise to the first No (7).
        // Anular/Reintentar/Omitir has no escape button.
        if (b.value == 2 || (b.value == 7 && !escape))
            escape = btn;
    }
    // A box with one button escapes to that button.
    if (buttons.size() == 1)
        escape = made.first();
    box.setEscapeButton(escape);
    // 256 makes the second button the default and 512 the third. For example, flags 4 + 256 make
    // No the default. An index past the buttons leaves QMessageBox's own choice.
    const int def = (request.flags & 768) == 256 ? 1 : (request.flags & 768) == 512 ? 2 : 0;
    if (def < made.size())
        box.setDefaultButton(qobject_cast<QPushButton *>(made.at(def)));
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    // With no clicked button, the escape button's answer is returned, or the first button's when
    // there is no escape button.
    if (!clicked)
        clicked = escape ? escape : made.first();
    return clicked->property("answer").toInt();
}

namespace {
// The chooser's "Tipo" column says "Carpeta": the toolkit's Spanish texts lack that word.
class TiposEnEspanol : public QFileIconProvider
{
public:
    QString type(const QFileInfo &info) const override
    {
        // A root directory, such as a drive, is called "Unidad".
        if (info.isDir())
            return info.isRoot() ? QStringLiteral("Unidad") : QStringLiteral("Carpeta");
        return QFileIconProvider::type(info);
    }
};
} // namespace

QString WidgetDialogs::chooseFolder(const QString &title, const QString &startFolder)
{
    // Declared before the dialog, so it is destroyed after the dialog, which holds a pointer to
    // it.
    TiposEnEspanol tipos;  // outlives the dialog that uses it
    QFileDialog dialog(QApplication::activeWindow(), title, startFolder);
    dialog.setObjectName(QStringLiteral("ElegirCarpeta"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setIconProvider(&tipos);
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Carpeta:"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Elegir"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Cancelar"));
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Buscar en:"));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // The first selected path, or an empty string when there is none.
    return dialog.selectedFiles().value(0);
}

QString WidgetDialogs::chooseFile(const FileRequest &request)
{
    // The save chooser when request.save is set, the open chooser otherwise. Either gives an empty
    // string when cancelled.
    if (request.save)
        return QFileDialog::getSaveFileName(QApplication::activeWindow(), request.title,
                                            request.startFolder, request.filter);
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), request.title,
                                        request.startFolder, request.filter);
}

WidgetDialogs &installWidgetDialogs()
{
    // Built once on the first call; later calls register the same instance again.
    static WidgetDialogs dialogs;
    setDialogProvider(&dialogs);
    return dialogs;
}

} // namespace bv
