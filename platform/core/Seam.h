#pragma once
// A seam: a service that one unit calls and another unit provides. The caller
// declares an interface (a class with virtual members); the provider derives
// from it and installs its implementation; tests install a scripted one for
// the life of a scope. Interaction.h is the first seam of this form.
//
//   struct ServiciosX { virtual ~ServiciosX() = default; virtual int f() { return 0; } };
//   Seam<ServiciosX>::get().f();                 // the caller
//   ScopedSeam<ServiciosX> instalar(miImpl);     // a test, for its scope
//   Seam<ServiciosX>::install(&impl);            // a provider, for the process
//
// An interface whose members are not abstract does the plain thing while
// nothing is installed (its own instance answers). An abstract interface has
// no plain thing: calling it before a provider installed itself is a program
// fault and throws std::logic_error naming the interface.
//
// Seams are installed and called from the main thread.
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

template <class Interface>
class Seam {
public:
    // The implementation in force.
    static Interface& get()
    {
        if (s_installed)
            return *s_installed;
        if constexpr (std::is_abstract_v<Interface>) {
            throw std::logic_error(std::string("service not installed: ") + typeid(Interface).name());
        } else {
            static Interface plain;
            return plain;
        }
    }
    // True when a provider installed itself (the plain thing is not in force).
    static bool isInstalled() { return s_installed != nullptr; }
    static Interface* installed() { return s_installed; }
    // Installs an implementation (not owned); nullptr restores the plain one.
    static void install(Interface* impl) { s_installed = impl; }

private:
    static inline Interface* s_installed = nullptr;
};

// Installs an implementation for the life of the object and restores the one
// that was in force before.
template <class Interface>
class ScopedSeam {
public:
    explicit ScopedSeam(Interface& impl) : m_previous(Seam<Interface>::installed()) { Seam<Interface>::install(&impl); }
    ~ScopedSeam() { Seam<Interface>::install(m_previous); }
    ScopedSeam(const ScopedSeam&) = delete;
    ScopedSeam& operator=(const ScopedSeam&) = delete;

private:
    Interface* m_previous;
};
