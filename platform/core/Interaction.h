#pragma once
// The one seam through which the program asks the user anything: message
// boxes and their answers, file and folder choices, print set-up and every
// modal window. The desktop installs the widget implementation; tests install
// a scripted one so that no test ever waits on a window.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPrinter;
class QScrollArea;
class QWidget;

struct MessageRequest {
    QString kind;          // "I" information, "A" warning, "E" error, "C" confirmation, "P" question,
                           // "M" the platform's plain message box (no picture, one button)
    QString caption;
    QString text;
    QString answer;        // for "P": the incoming answer ("Password" masks the field)
    QString defaultValue;  // for "C": "SI" puts the focus on yes
};

struct FileRequest {
    enum Kind { Open, Save, Directory } kind = Open;
    QString caption;
    QString directory;
    QString filter;
};

class UserInteraction {
public:
    virtual ~UserInteraction();
    // The answer: "SI"/"NO" for a confirmation, the typed text for a question
    // (a null text when it was cancelled), empty otherwise.
    virtual QString message(const MessageRequest& request) = 0;
    // The chosen path, or empty when cancelled.
    virtual QString chooseFile(const FileRequest& request) = 0;
    // True when the user accepted the print set-up.
    virtual bool printSetup(QPrinter& printer, QWidget* parent) = 0;
    // Runs a window modally and returns its modal result.
    virtual int execDialog(QDialog& dialog) = 0;
};

// The implementation in force (the widget one unless another was installed).
UserInteraction& Interaction();
// The caption of a message kind ("I", "A", "E", "C", "P"); empty for another.
QString MessageKindCaption(const QString& kind);
// Installs an implementation (not owned); nullptr restores the widget one.
void SetInteraction(UserInteraction* impl);

// The platform's plain message box, in the program's language: the caption
// of the kind, its picture, the text (scrolling inside a box that fits the
// screen when it is long) and "&Aceptar", or "&SI" and "&No" for a
// confirmation, or an answer field for a question. Centred on the screen.
class PlainMessageBox : public QDialog {
public:
    enum { Ok = 1, Yes = 6, No = 7 };
    PlainMessageBox(const MessageRequest& request, QWidget* parent = nullptr);
    QLabel* icon = nullptr;
    QLabel* text = nullptr;
    QScrollArea* scroll = nullptr;
    QLineEdit* answer = nullptr;  // for a question only

private:
    void fitToScreen();
};

// Plain Qt widgets: message boxes, file dialogs, the print dialog, exec().
class WidgetInteraction : public UserInteraction {
public:
    QString message(const MessageRequest& request) override;
    QString chooseFile(const FileRequest& request) override;
    bool printSetup(QPrinter& printer, QWidget* parent) override;
    int execDialog(QDialog& dialog) override;
};

// Answers from a script, in order. Every request is logged. A request the
// script did not foresee is answered with the default (confirmation: the
// default value, question: cancelled, file: cancelled, dialog: rejected) and recorded in `unexpected`, so a test can fail on it instead of
// hanging.
class ScriptedInteraction : public UserInteraction {
public:
    struct Step {
        QString expectKind;  // empty: any kind
        QString answer;
        bool accept = true;
        bool proposedFile = false;            // for print steps: `answer` is the folder of the file proposed
        std::function<int(QDialog&)> dialog;  // for execDialog steps
    };

    ScriptedInteraction& answer(const QString& kind, const QString& answerText);
    ScriptedInteraction& file(const QString& path);
    ScriptedInteraction& print(bool accept);
    // The print dialog accepted with "Print to File (PDF)" chosen: the
    // printer writes PDF into `path`, every page, as the dialog leaves it.
    ScriptedInteraction& printToFile(const QString& path);
    // The print dialog accepted as it opens where there is no printer: "Print
    // to File (PDF)" into the file it proposes, named as Qt's dialog names
    // it for the document, in `folder` (where the dialog has the home folder).
    ScriptedInteraction& printToProposedFile(const QString& folder);
    ScriptedInteraction& dialog(std::function<int(QDialog&)> handler);

    QString message(const MessageRequest& request) override;
    QString chooseFile(const FileRequest& request) override;
    bool printSetup(QPrinter& printer, QWidget* parent) override;
    int execDialog(QDialog& dialog) override;

    std::vector<MessageRequest> messages;  // every message asked, in order
    QStringList log;                       // "kind: text" of every request
    QStringList unexpected;                // requests no step answered
    size_t pending() const { return m_steps.size(); }
    // The steps no request used ("C: SI", "file: /tmp/a.pdf", "print", "dialog"), which it drops.
    QStringList takeUnused();
    // A script that goes with steps unused leaves their descriptions here, for
    // whoever checks that a run used what it scripted.
    ~ScriptedInteraction() override;
    static QStringList takeUnusedOfDestroyed();

private:
    enum class StepType { Message, File, Print, Dialog };
    struct Entry {
        StepType type;
        Step step;
    };
    std::optional<Entry> take(StepType type, const QString& kind);
    std::deque<Entry> m_steps;
};

// Installs an implementation for the life of the object.
class ScopedInteraction {
public:
    explicit ScopedInteraction(UserInteraction& impl);
    ~ScopedInteraction();
    ScopedInteraction(const ScopedInteraction&) = delete;
    ScopedInteraction& operator=(const ScopedInteraction&) = delete;

private:
    UserInteraction* m_previous;
};
