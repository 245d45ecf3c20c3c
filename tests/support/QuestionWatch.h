#pragma once
// The watch of questions asked inside units of work: a question that reaches
// the user from inside the body of one (platform/core/UnitOfWork.h) fails the
// running test, unless the site of the unitofwork::QuestionAllowed held there
// is listed, with its reason, in tests/support/questions-in-units.allow; and
// so does a unit of work that asks again a question it had answered.
#include <QStringList>

namespace testsupport {

// Begins watching (the test main does).
void watchQuestionsInUnitsOfWork();
// The sites of that list.
QStringList allowedQuestionSites();

}  // namespace testsupport
