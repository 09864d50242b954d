#pragma once
// The shell routines the browser's commands use: the folder chooser, opening a document with
// its program and a file name's extension (the text after its first ".").

#include <QString>

class QWidget;

namespace bv::docs {
QString elegirCarpeta(QWidget *owner, const QString &titulo, long flags, bool red);
bool abrirConPrograma(const QString &fichero, long modo);
QString extensionFichero(const QString &nombre);
} // namespace bv::docs
