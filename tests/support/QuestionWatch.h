#pragma once
// The watch of what waits on the user while the database is held: anything
// that reaches Interaction() from inside the body of a unit of work
// (platform/core/UnitOfWork.h), or while the thread holds a database
// transaction open on any of its connections, fails the running test, unless
// the site of the unitofwork::QuestionAllowed held there is listed, with its
// reason, in tests/support/questions-in-units.allow; and so does a unit of
// work that asks again a question it had answered.
#include <QStringList>

namespace testsupport {

// Begins watching (the test main does).
void watchQuestionsInUnitsOfWork();
// The sites of that list.
QStringList allowedQuestionSites();

}  // namespace testsupport
