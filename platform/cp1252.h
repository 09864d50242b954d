#pragma once
// The Windows-1252 code page of the settings files, logs and scrambled texts.
// Every byte decodes to one character (the five unassigned bytes to the C1 control of the
// same value, as Windows does), so bytes -> text -> bytes is lossless.

#include <QByteArray>
#include <QString>

namespace bv::cp1252 {

QString decode(const QByteArray &bytes);
// Characters outside the code page become '?'.
QByteArray encode(const QString &text);

// One character <-> its code (0-255); -1 when the character is not in the code page.
int code(QChar c);
QChar character(int code);

} // namespace bv::cp1252
