/*
 * Checks that a service looked up through Seam can be replaced for the length of a scope. The
 * innermost ScopedSeam decides what get() returns, and its end brings back the one before. With
 * nothing installed, a concrete type answers with its own behaviour, while an abstract one throws
 * std::logic_error.
 */
#include "platform/core/Seam.h"

#include <gtest/gtest.h>

namespace {

struct Plain {
    virtual ~Plain() = default;
    virtual int valor() { return 1; }
};

struct Abstracta {
    virtual ~Abstracta() = default;
    virtual int valor() = 0;
};

struct Dos : Plain {
    int valor() override { return 2; }
};
struct Tres : Plain {
    int valor() override { return 3; }
};
struct Siete : Abstracta {
    int valor() override { return 7; }
};

TEST(Seam, ScopesNestAndRestoreThePlainService)
{
    EXPECT_FALSE(Seam<Plain>::isInstalled());
    EXPECT_EQ(Seam<Plain>::get().valor(), 1);
    Dos dos;
    {
        ScopedSeam<Plain> a(dos);
        // The seam must refer to dos itself, since a Plain copied from it would answer 1.
        EXPECT_EQ(Seam<Plain>::get().valor(), 2);
        Tres tres;
        {
            ScopedSeam<Plain> b(tres);
            EXPECT_EQ(Seam<Plain>::get().valor(), 3);
        }
        EXPECT_EQ(Seam<Plain>::get().valor(), 2);
    }
    EXPECT_FALSE(Seam<Plain>::isInstalled());
    EXPECT_EQ(Seam<Plain>::get().valor(), 1);
}

TEST(Seam, AnAbstractServiceCalledBeforeItsProviderIsAFault)
{
    EXPECT_THROW(Seam<Abstracta>::get(), std::logic_error);
    Siete siete;
    ScopedSeam<Abstracta> usar(siete);
    EXPECT_EQ(Seam<Abstracta>::get().valor(), 7);
}

}  // namespace
