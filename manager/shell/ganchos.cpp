/*
 * Holds the process's single ShellHooks, built on first use.
 */
#include "ganchos.h"

namespace bv {

ShellHooks &shellHooks()
{
    static ShellHooks hooks;
    return hooks;
}

} // namespace bv
