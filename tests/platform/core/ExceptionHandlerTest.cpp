/*
 * Passes exceptions to HandleApplicationException while a scripted user takes the place of the
 * message window. A database error must reach that user as one message, an abort must add none,
 * and an installed handler must get the exception in the user's place.
 */
#include "platform/core/Exceptions.h"
#include "platform/core/Interaction.h"

#include <gtest/gtest.h>

TEST(ApplicationException, DefaultWarnsInstalledHandlerTakesOverAbortIsSilent)
{
    ScriptedInteraction user;
    ScopedInteraction use(user);
    user.answer("A", "");
    HandleApplicationException(EDatabaseError("Field 'X' cannot be modified"));
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].text.toStdString(), "Field 'X' cannot be modified");

    HandleApplicationException(EAbort("Operation aborted"));
    EXPECT_EQ(user.messages.size(), 1u);

    QString seen;
    SetApplicationExceptionHandler([&](const Exception& e, QObject*) { seen = e.ClassName() + ": " + e.Message; });
    HandleApplicationException(EConvertError("'x' is not a valid integer value"));
    // The handler holds a reference to the local seen, so it is removed before the test returns.
    SetApplicationExceptionHandler(nullptr);
    EXPECT_EQ(seen.toStdString(), "EConvertError: 'x' is not a valid integer value");
    EXPECT_EQ(user.messages.size(), 1u);
}
