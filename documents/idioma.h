#pragma once
// Interface translation: the optional file VerodUdu.ini beside the program replaces the Spanish
// texts of the document manager's windows (section = the window's objectName) and of its
// messages (keys beginning with "."; section "modulos" outside any window). F9 in a window
// that offers it writes the texts it shows into the file, for a translator to fill.
//
// Controls that take part, the first matching row deciding (a control without objectName, or
// one of Qt's own "qt_" parts, never does):
//   group box title, label text (not picture labels), radio and push buttons, the control
//   library's picture buttons, menu items (QAction shown in a menu)  -> key name[#index]
//   the control library's letter, number and date fields: their TextoAyuda -> name[#index]
//   any other line edit: its tool tip                                 -> name[#index]
//   tool bar: one entry per action (separators skipped), numbered from 1, value
//     "<caption>$<tool tip>" (caption empty when the bar shows icons only) -> <bar name><n>
//   data grid (bv::Rejilla): column titles                         -> <field>#<column from 0>
//   list view (any other item view with a horizontal header)       -> <view name>#<column from 1>
// A control is an element of a control array when its property "Index" is 0 or more.

#include <QString>

class QObject;
class QWidget;

// Sets DocState.FicheroIdioma to the program folder's VerodUdu.ini when it exists, else empty.
void CargarIdioma();

// With aplicar, sets every taking-part text of the form from the file; without, writes every
// such text of the form into the file. Nothing when DocState.FicheroIdioma is empty.
void TraducirFormulario(QWidget *form, bool aplicar);

// F9: writes the form's texts into the language file and says where. Without a file yet, it
// is made beside the program (and read from then on). A file that cannot be written is told,
// naming it.
void ExportarTextos(QWidget *form);

// Writes key=text into the form's section when text is not empty.
void GrabarTraduccion(const QWidget *form, const QString &clave, const QString &texto);

// The control's "Index" as text when it is an element of a control array, else empty.
QString IndiceControl(const QObject *control);

// The file's text for the key in the form's section ("modulos" without a form), blanks
// trimmed, or the default when there is none (or no file).
QString Traducir(const QWidget *form, const QString &defecto, const QString &clave);
