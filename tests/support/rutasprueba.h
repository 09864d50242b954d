#pragma once
// Where the tests find the source tree, the build tree and the helper programs built with them.
// The paths live in one generated source of the build tree, so that no other compiled file
// carries the folder the project was checked out in.

#include <QString>

namespace bv::test {

QString sourceDir();
QString binaryDir();
// The built program of a target: bv_standin, dazivoreza, bv_fusionaparte or actubrivane.
QString builtProgram(const char *target);

inline QString sourcePath(const QString &relative) { return sourceDir() + relative; }
inline QString binaryPath(const QString &relative) { return binaryDir() + relative; }
inline QString standinProgram() { return builtProgram("bv_standin"); }

}
