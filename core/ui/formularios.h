#pragma once
// The program's list of loaded forms (in the order they were loaded), the routines that block
// the form under a modeless one, and the form dressing (pictures by number, centring).

#include <QList>
#include <QRect>
#include <functional>

class QWidget;

namespace bv {

// Adds a form to the list of loaded forms (once); it leaves the list when destroyed.
// Forms call it from their constructor. The form's objectName is its name.
void registerForm(QWidget *form);
void unregisterForm(QWidget *form);
QList<QWidget *> loadedForms();

// The area dressed forms are centred over, in the coordinates of the form's position
// (the launcher installs its browser area). Without one, forms keep their place.
void setDressingArea(std::function<QRect(QWidget *form)> area);

} // namespace bv

// Enables or disables the form loaded just before the first loaded form named like window
// (the first loaded form when none is); nothing with one form loaded or when window is the first.
void HabilitarAnterior(bool enabled, QWidget *window);

// Re-enables the form below window and clears the caller's variable.
template <class T>
void RehabilitarFormulario(T *&window)
{
    HabilitarAnterior(true, window);
    window = nullptr;
}

// Gives picture buttons (TipoIcon 0, IdImg not 0) and labels whose "DataField" property is a
// picture number their picture of the dialogs' list, then centres the form over the dressing
// area unless the form loaded last is the login "FrmClave". A control whose number is beyond
// the list is left without a picture.
void VestirFormulario(QWidget *form);

// Unloads every loaded form, the last loaded first.
void DescargarFormularios();
