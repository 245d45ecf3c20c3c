#pragma once
// LibreOffice run headless: the converter and printer of Word and other
// office documents on this platform.
//
// Every run has a user profile of its own, removed afterwards, so that two
// runs (two users, two programs, a LibreOffice the user has open) never share
// one: LibreOffice would otherwise hand the work to the running instance and
// return at once. A run starts in a process group of its own, so that one
// that does not end within its time limit is killed whole (the launcher and
// the office process it starts).
#include <QString>
#include <QStringList>

namespace office {

// LibreOffice's program ("soffice" on the path); empty when it is not installed.
QString program();

enum class Outcome {
    Done,
    NotInstalled,  // no soffice on the path
    NotStarted,    // the program could not be started
    TimedOut,      // killed at the time limit
    Failed,        // ended with an error, or wrote nothing
};

struct RunResult {
    Outcome outcome = Outcome::NotStarted;
    int exitCode = -1;
    QString output;  // standard output and error together
};

// The time limit of a run unless the caller gives one: ten minutes, or the
// milliseconds of VOSKELT_OFFICE_TIMEOUT_MS.
int defaultTimeoutMs();

// Runs soffice headless with `arguments` after the profile and the headless
// switches, while the caller's event loop goes on; timeoutMs -1 takes the
// default limit.
RunResult run(const QStringList& arguments, int timeoutMs = -1);

struct Conversion {
    Outcome outcome = Outcome::NotStarted;
    QString file;    // the file written (Done)
    QString output;  // what LibreOffice said
};

// Converts `source` with a filter ("pdf", "docx:MS Word 2007 XML", "txt:Text
// (encoded):UTF8" …) into `folder`, as its base name with the filter's
// extension (an older file of that name is replaced).
Conversion convert(const QString& source, const QString& filter, const QString& folder, int timeoutMs = -1);

// Prints a document on a printer by name; an empty name prints on the default one.
RunResult print(const QString& document, const QString& printer, int timeoutMs = -1);

// A sentence for the user on a run that did not succeed, in Spanish: what
// `action` ("convertir carta.docx a pdf") could not do, and why.
QString describeFailure(Outcome outcome, const QString& action, const QString& output, int timeoutMs = -1);

}  // namespace office
