#pragma once
// The names the system gives: the computer's and the logged-in user's.

#include <QString>

namespace bv {
// The computer's name (host name without domain), as the system gives it; empty on failure.
QString computerName();
// The logged-in user's name; empty on failure.
QString userName();
} // namespace bv
