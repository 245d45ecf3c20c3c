#pragma once
// Whether the code running on this thread is inside the body of a unit of
// work that holds the database: a transaction other users' writes wait on.
// Nobody may be asked anything there, since the wait would last as long as
// the person takes to answer; the program's units of work mark their bodies
// so that a watch (the test suite's) can tell when a question reaches the
// user from inside one.
#include <QString>

namespace unitofwork {

// Held by the body of a unit of work while it runs; bodies nest.
class Body {
public:
    Body();
    ~Body();
    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;
};

// How many bodies run on this thread.
int depth();

// Held around a question that is asked inside a unit of work on purpose; the
// site names the case for the watch, which keeps a list of them with their
// reasons.
class QuestionAllowed {
public:
    explicit QuestionAllowed(const char* site);
    ~QuestionAllowed();
    QuestionAllowed(const QuestionAllowed&) = delete;
    QuestionAllowed& operator=(const QuestionAllowed&) = delete;

private:
    const char* m_previous;
};

// The site of the innermost QuestionAllowed held on this thread, null when
// none is.
const char* allowedQuestionSite();

}  // namespace unitofwork

// Told whenever a request reaches Interaction() (platform/core/Interaction.h):
// a message, a question, a file choice, a print set-up or a modal window is
// about to wait on the person. Plain: nothing. The test suite installs one
// (Seam<InteractionWatch>) that fails the test when the request comes from
// inside the body of a unit of work or while the thread holds a database
// transaction open, unless the site of the QuestionAllowed held there is on
// its list.
class InteractionWatch {
public:
    virtual ~InteractionWatch();
    // allowedSite: the site of the QuestionAllowed held on the thread, null
    // when none is.
    virtual void requestReached(const char* allowedSite);
    // Told when a unit of work is about to ask a question it asked and had
    // answered before, because a later run of it did not find that answer
    // (what keys the answer changed between runs): the user would be asked
    // the same thing again and again. Plain: nothing.
    virtual void questionAskedAgain(const QString& text);
};
