#pragma once
// Installs the users window as the launcher's "Usuarios" entry.

namespace bv {

void instalarUsuarios();

} // namespace bv
