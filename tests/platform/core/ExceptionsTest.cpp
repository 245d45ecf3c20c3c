/*
 * Checks that ExceptionMessage gives the text of the program's own exceptions and of standard ones
 * alike, with accented letters intact.
 */
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

TEST(Exceptions, MessageOfAnyException)
{
    EXPECT_EQ(ExceptionMessage(EOleException("Login failed for user 'sa'.")).toStdString(), "Login failed for user 'sa'.");
    EXPECT_EQ(ExceptionMessage(std::runtime_error("fallo en año")).toStdString(), "fallo en año");
    EXPECT_EQ(EDatabaseError("x").ClassName().toStdString(), "EDatabaseError");
}

}  // namespace
