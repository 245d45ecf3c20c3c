/*
 * Keeps one body count and one current site per thread, raised or set by constructors and put back
 * by destructors.
 */
#include "platform/core/UnitOfWork.h"

namespace unitofwork {

namespace {
thread_local int t_depth = 0;
thread_local const char* t_site = nullptr;
}  // namespace

Body::Body() { ++t_depth; }
Body::~Body() { --t_depth; }
int depth() { return t_depth; }

// Each object remembers the site it replaces, so nested ones must end in reverse order.
QuestionAllowed::QuestionAllowed(const char* site) : m_previous(t_site) { t_site = site; }
QuestionAllowed::~QuestionAllowed() { t_site = m_previous; }
const char* allowedQuestionSite() { return t_site; }

}  // namespace unitofwork

InteractionWatch::~InteractionWatch() = default;
void InteractionWatch::requestReached(const char*) {}
void InteractionWatch::questionAskedAgain(const QString&) {}
