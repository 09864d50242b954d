#pragma once
// The fixed, reversible shift that hides the flags of the shared settings file and the stored
// passwords. Not a cipher. Works on Windows-1252 codes; CR and LF pass unchanged.

#include <QString>

QString Codificar(const QString &texto);
QString Decodificar(const QString &texto);
