#pragma once
// Root as another user would be in a shared folder: while a SinCapacidad lives, the process
// lacks one of root's powers (its effective set loses it; it comes back afterwards). Without
// CAP_FOWNER root cannot remove or rename another user's file in a folder with the sticky bit
// (mode 1777), as nobody else can. `hecho()` is false where the process is not root or the
// system refuses.
//
//     bv::test::SinCapacidad sin(CAP_FOWNER);
//     if (!sin.hecho()) QSKIP("...");

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace bv::test {

class SinCapacidad
{
public:
    explicit SinCapacidad(int capacidad)
    {
        if (::geteuid() != 0 || !leer(m_antes))
            return;
        __user_cap_data_struct sin[_LINUX_CAPABILITY_U32S_3] = {};
        for (int i = 0; i < _LINUX_CAPABILITY_U32S_3; ++i)
            sin[i] = m_antes[i];
        sin[CAP_TO_INDEX(capacidad)].effective &= ~CAP_TO_MASK(capacidad);
        m_hecho = escribir(sin);
    }
    ~SinCapacidad()
    {
        if (m_hecho)
            escribir(m_antes);
    }
    SinCapacidad(const SinCapacidad &) = delete;
    SinCapacidad &operator=(const SinCapacidad &) = delete;

    bool hecho() const { return m_hecho; }

private:
    static bool leer(__user_cap_data_struct *datos)
    {
        __user_cap_header_struct cabecera{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capget, &cabecera, datos) == 0;
    }
    static bool escribir(__user_cap_data_struct *datos)
    {
        __user_cap_header_struct cabecera{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capset, &cabecera, datos) == 0;
    }

    __user_cap_data_struct m_antes[_LINUX_CAPABILITY_U32S_3] = {};
    bool m_hecho = false;
};

} // namespace bv::test
