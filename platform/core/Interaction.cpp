/*
 * Puts the program's questions to the user, either through Qt windows or from a queue of scripted
 * steps. Callers get the implementation in force from Interaction(), which falls back to a widget
 * one when nothing is installed. The widget side builds a dialog, has PrepareModalWindow set it up
 * against the window in front, runs it with exec() and turns the modal result into the answer. The
 * scripted side logs the request and then looks at the front of its queue: a fitting step is
 * removed and answers, otherwise a default is given. Steps left over when a script is destroyed
 * move to a list at file scope, which outlives the script.
 */
#include "platform/core/Interaction.h"

#include "platform/core/FileFilters.h"
#include "platform/core/Seam.h"
#include "platform/core/UnitOfWork.h"
#include "platform/widgets/ModalWindow.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>
#include <utility>

namespace {
// Null stands for the widget implementation. Whoever installs an object must keep it alive until
// it is replaced, as nothing here deletes it.
UserInteraction* g_current = nullptr;

WidgetInteraction& widgetInteraction()
{
    // Built on first use, so a run that installs its own implementation from the start does not
    // construct this one.
    static WidgetInteraction impl;
    return impl;
}
}  // namespace

UserInteraction::~UserInteraction() = default;

UserInteraction& Interaction()
{
    // The watch hears of the request before an implementation is chosen. It is told once per call
    // of Interaction(), so code that keeps the returned reference and asks twice through it is
    // reported once.
    Seam<InteractionWatch>::get().requestReached(unitofwork::allowedQuestionSite());
    return g_current ? *g_current : widgetInteraction();
}

void SetInteraction(UserInteraction* impl) { g_current = impl; }

// The initialiser saves the old pointer before the body overwrites it; the other order would lose
// it.
ScopedInteraction::ScopedInteraction(UserInteraction& impl) : m_previous(g_current) { g_current = &impl; }

// Scopes must end in the reverse order of their creation. With A installed and then B inside it,
// the end of B brings back A and the end of A brings back what was there before, null included. A
// SetInteraction made within the scope is undone as well.
ScopedInteraction::~ScopedInteraction() { g_current = m_previous; }

// ------------------------------------------------------------------ widgets

QString MessageKindCaption(const QString& kind)
{
    if (kind == QLatin1String("I"))
        return QStringLiteral("Información");
    if (kind == QLatin1String("A"))
        return QStringLiteral("Advertencia");
    if (kind == QLatin1String("E"))
        return QStringLiteral("Error");
    if (kind == QLatin1String("C"))
        return QStringLiteral("Confirmar");
    if (kind == QLatin1String("P"))
        return QStringLiteral("Pregunta");
    // "M" ends here too; the empty text lets PlainMessageBox go on to the application's name.
    return QString();
}

namespace {


// Room kept around a box for the window frame and a task bar.
constexpr int ScreenMargin = 48;
// Width tried first; fitToScreen goes on to the wide one when the text would take more than twelve
// lines.
constexpr int BoxWidth = 440;
constexpr int WideBoxWidth = 720;

}  // namespace

// Builds the whole box from the request and sizes it last. The caller runs exec() and reads the
// result code, and for "P" the answer field, which stays null for other kinds.
PlainMessageBox::PlainMessageBox(const MessageRequest& r, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("PlainMessageBox"));
    const QString deTipo = MessageKindCaption(r.kind);
    // The request's own caption wins, then that of the kind, then the application's name, so an
    // "M" box without a caption shows the program's name.
    setWindowTitle(!r.caption.isEmpty() ? r.caption : !deTipo.isEmpty() ? deTipo : QApplication::applicationDisplayName());

    icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    // SP_CustomBase serves as the mark for "no picture": kinds not listed below keep it and the
    // icon is hidden.
    QStyle::StandardPixmap pixmap = QStyle::SP_CustomBase;
    if (r.kind == QLatin1String("I"))
        pixmap = QStyle::SP_MessageBoxInformation;
    else if (r.kind == QLatin1String("A"))
        pixmap = QStyle::SP_MessageBoxWarning;
    else if (r.kind == QLatin1String("E"))
        pixmap = QStyle::SP_MessageBoxCritical;
    else if (r.kind == QLatin1String("C") || r.kind == QLatin1String("P"))
        pixmap = QStyle::SP_MessageBoxQuestion;
    if (pixmap != QStyle::SP_CustomBase)
        icon->setPixmap(style()->standardIcon(pixmap).pixmap(48, 48));
    else
        icon->hide();

    // Made without a parent because setWidget below hands it to the scroll area, which then owns
    // it.
    text = new QLabel(r.text);
    text->setObjectName(QStringLiteral("text"));
    // Wrapping also makes the label's height depend on its width, which fitToScreen relies on
    // through heightForWidth.
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(text);

    auto* body = new QHBoxLayout;
    body->addWidget(icon, 0, Qt::AlignTop);
    body->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    // This stretch and the one added after the last button keep the row centred.
    buttons->addStretch();
    auto button = [&](const char* name, const QString& caption, int result) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(true);
        // The dialog ends with the button's own code. Escape or the window's close button ends it
        // with QDialog::Rejected, 0, which is none of Ok, Yes and No, so message() takes it as a
        // refusal or a cancelled question.
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        buttons->addWidget(b);
        return b;
    };
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    if (r.kind == QLatin1String("P")) {
        answer = new QLineEdit(this);
        answer->setObjectName(QStringLiteral("answer"));
        const bool password = r.answer == QLatin1String("Password");
        answer->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
        // "Password" is a switch and not a proposed answer, so the field starts empty; otherwise
        // the word itself would be returned if the user just accepted.
        answer->setText(password ? QString() : r.answer);
        layout->addWidget(answer);
    }
    if (r.kind == QLatin1String("C")) {
        QPushButton* yes = button("yes", QStringLiteral("&SI"), Yes);
        QPushButton* no = button("no", QStringLiteral("&No"), No);
        // Any default other than "SI", an empty one included, leaves Enter on No.
        QPushButton* focus = r.defaultValue == QLatin1String("SI") ? yes : no;
        focus->setDefault(true);
        focus->setFocus();
    } else {
        QPushButton* ok = button("ok", QStringLiteral("&Aceptar"), Ok);
        ok->setDefault(true);
        if (answer)
            answer->setFocus();
        else
            ok->setFocus();
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    // Must come after all widgets are in the layout, since the size hints it measures have to
    // include the buttons and the answer field.
    fitToScreen();
}

void PlainMessageBox::fitToScreen()
{
    // A short text keeps the standard box; a long one widens it, then
    // lengthens it up to the screen and scrolls inside it.
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    // The fixed area keeps the sums meaningful when no screen is reported.
    const QRect area = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    // The box has not been shown yet, so the layout is made to work out its sizes now, before the
    // hints are read.
    layout()->activate();
    // What the box needs besides the text: margins, answer field and buttons. The next line does
    // the same for the width, icon included.
    const int chrome = sizeHint().height() - scroll->sizeHint().height();
    const int fixedWidth = sizeHint().width() - scroll->sizeHint().width();
    // Room for the scroll bar is set aside even if it does not appear; without it the text would
    // wrap into more lines than were counted once the bar showed.
    const int bar = scroll->verticalScrollBar()->sizeHint().width();
    auto textHeight = [&](int width) { return text->heightForWidth(width - fixedWidth - bar); };
    int width = std::min(BoxWidth, area.width() - ScreenMargin);
    // On an area 600 wide the box goes from 440 to 552, the area less the margin; on one 400 wide
    // both limits give 352 and the width stays.
    if (textHeight(width) > 12 * text->fontMetrics().lineSpacing())
        width = std::max(width, std::min(WideBoxWidth, area.width() - ScreenMargin));
    const int height = std::min(chrome + textHeight(width) + 2, area.height() - ScreenMargin);
    resize(width, height);
    // Uses the size the dialog really took, which its minimum size may have made larger than the
    // one asked for. Adding the area's left and top centres it on a screen that does not start at
    // 0,0.
    move(area.left() + (area.width() - this->width()) / 2, area.top() + (area.height() - this->height()) / 2);
}

QString WidgetInteraction::message(const MessageRequest& r)
{
    QWidget* front = WindowInFront();
    PlainMessageBox box(r, front);
    PrepareModalWindow(box, front);
    // The box lives on the stack, so its answer field can still be read after exec() returns.
    const int result = box.exec();
    // Whatever is not an explicit yes counts as "NO", closing the window included.
    if (r.kind == QLatin1String("C"))
        return result == PlainMessageBox::Yes ? QStringLiteral("SI") : QStringLiteral("NO");
    if (r.kind == QLatin1String("P"))
        return result == PlainMessageBox::Ok ? box.answer->text() : QString();
    return QString();
}

QString WidgetInteraction::chooseFile(const FileRequest& r)
{
    QWidget* parent = WindowInFront();
    // Folder choices leave here: the patterns and the set-up below concern files.
    if (r.kind == FileRequest::Directory)
        return QFileDialog::getExistingDirectory(parent, r.caption, r.directory);
    QString propuesto = r.directory;
    if (r.kind == FileRequest::Save) {
        // A file proposed by its name alone goes to the user's documents, not
        // to whatever folder the program was started from.
        if (propuesto.isEmpty() || QFileInfo(propuesto).isRelative()) {
            QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            // The documents folder may be unnamed or missing on disk; the home folder then takes
            // its place.
            if (documentos.isEmpty() || !QDir(documentos).exists())
                documentos = QDir::homePath();
            // "pares.txt" becomes that name inside the documents folder and an empty proposal
            // becomes the folder itself; an absolute path does not get here.
            propuesto = QDir(documentos).filePath(propuesto);
        }
    }
    QFileDialog d(parent, r.caption, propuesto);
    d.setObjectName(QStringLiteral("DialogoArchivo"));
    // Qt's own dialog, whose list we can make match the patterns in either
    // case: the files the program reads and writes come with upper-case
    // extensions as often as with lower-case ones (PARES.TXT, pares.txt).
    d.setOption(QFileDialog::DontUseNativeDialog);
    if (r.kind == FileRequest::Save) {
        // Saving must allow a name that does not exist yet, while opening accepts an existing
        // file.
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setFileMode(QFileDialog::AnyFile);
    } else {
        d.setAcceptMode(QFileDialog::AcceptOpen);
        d.setFileMode(QFileDialog::ExistingFile);
    }
    if (const QStringList filtros = QtFileFilters(r.filter); !filtros.isEmpty())
        d.setNameFilters(filtros);
    // Clears one flag and keeps the others the dialog already had.
    d.setFilter(d.filter() & ~QDir::CaseSensitive);
    PrepareModalWindow(d, parent);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return QString();
    return d.selectedFiles().constFirst();
}

bool WidgetInteraction::printSetup(QPrinter& printer, QWidget* parent)
{
    // A parent that is missing or whose window is hidden is replaced, so the dialog is not tied to
    // something the user cannot see.
    if (!parent || !parent->window()->isVisible())
        parent = WindowInFront();
    QPrintDialog dlg(&printer, parent);
    PrepareModalWindow(dlg, parent);
    return dlg.exec() == QDialog::Accepted;
}

int WidgetInteraction::execDialog(QDialog& dialog)
{
    // However it was made, the dialog belongs to the window in front, opens
    // above it with the keyboard, and the program never waits on it hidden
    // away on its own.
    PrepareModalWindow(dialog, WindowInFront());
    return dialog.exec();
}

// ----------------------------------------------------------------- scripted

ScriptedInteraction& ScriptedInteraction::answer(const QString& kind, const QString& answerText)
{
    Step s;
    // An empty kind lets the step answer whichever message comes next.
    s.expectKind = kind;
    s.answer = answerText;
    m_steps.push_back({StepType::Message, s});
    return *this;
}

ScriptedInteraction& ScriptedInteraction::file(const QString& path)
{
    Step s;
    // An empty path plays a cancelled choice, as chooseFile returns it unchanged.
    s.answer = path;
    m_steps.push_back({StepType::File, s});
    return *this;
}

ScriptedInteraction& ScriptedInteraction::print(bool accept)
{
    Step s;
    // No path is set, so printSetup returns this value and leaves the printer as it was.
    s.accept = accept;
    m_steps.push_back({StepType::Print, s});
    return *this;
}

ScriptedInteraction& ScriptedInteraction::printToFile(const QString& path)
{
    Step s;
    s.answer = path;
    m_steps.push_back({StepType::Print, s});
    return *this;
}

ScriptedInteraction& ScriptedInteraction::printToProposedFile(const QString& folder)
{
    Step s;
    s.answer = folder;
    // Tells printSetup that the answer is a folder to which the file name has yet to be added.
    s.proposedFile = true;
    m_steps.push_back({StepType::Print, s});
    return *this;
}

ScriptedInteraction& ScriptedInteraction::dialog(std::function<int(QDialog&)> handler)
{
    Step s;
    s.dialog = std::move(handler);
    m_steps.push_back({StepType::Dialog, s});
    return *this;
}

namespace {
// Gathers from one destroyed script after another until takeUnusedOfDestroyed empties it.
QStringList unusedOfDestroyedScripts;
}  // namespace

ScriptedInteraction::~ScriptedInteraction() { unusedOfDestroyedScripts << takeUnused(); }

// Emptying the queue means that a caller who takes the list itself keeps the destructor from
// reporting the same steps again.
QStringList ScriptedInteraction::takeUnused()
{
    QStringList out;
    for (const Entry& e : m_steps) {
        switch (e.type) {
        case StepType::Message:
            out << (e.step.expectKind.isEmpty() ? QStringLiteral("any") : e.step.expectKind) + QStringLiteral(": ") +
                       e.step.answer;
            break;
        case StepType::File:
            out << QStringLiteral("file: ") + e.step.answer;
            break;
        case StepType::Print:
            out << (e.step.answer.isEmpty() ? QStringLiteral("print") : QStringLiteral("print: ") + e.step.answer);
            break;
        case StepType::Dialog:
            out << QStringLiteral("dialog");
            break;
        }
    }
    m_steps.clear();
    return out;
}

QStringList ScriptedInteraction::takeUnusedOfDestroyed() { return std::exchange(unusedOfDestroyedScripts, {}); }

std::optional<ScriptedInteraction::Entry> ScriptedInteraction::take(StepType type, const QString& kind)
{
    // Just the front step is considered, so the script's order is binding. With a file step in
    // front of a "C" step, a confirmation finds no match, the file step stays, and it holds back
    // the rest until a file is asked for.
    if (m_steps.empty() || m_steps.front().type != type)
        return std::nullopt;
    const Entry& e = m_steps.front();
    if (type == StepType::Message && !e.step.expectKind.isEmpty() && e.step.expectKind != kind)
        return std::nullopt;
    // Copied before pop_front, which destroys the element that e refers to.
    Entry out = e;
    m_steps.pop_front();
    return out;
}

QString ScriptedInteraction::message(const MessageRequest& r)
{
    messages.push_back(r);
    log << r.kind + QStringLiteral(": ") + r.text;
    // Tried before the kinds that need no answer, so an information box also uses up a front step
    // written for "I" or for any kind.
    if (auto e = take(StepType::Message, r.kind))
        return e->step.answer;
    // Information, warnings, errors and plain boxes need no answer: they are only logged.
    if (r.kind == QLatin1String("I") || r.kind == QLatin1String("A") || r.kind == QLatin1String("E")
        || r.kind == QLatin1String("M"))
        return QString();
    unexpected << r.kind + QStringLiteral(": ") + r.text;
    if (r.kind == QLatin1String("C"))
        return r.defaultValue == QLatin1String("SI") ? QStringLiteral("SI") : QStringLiteral("NO");
    return QString();
}

QString ScriptedInteraction::chooseFile(const FileRequest& r)
{
    log << QStringLiteral("file: ") + r.caption;
    if (auto e = take(StepType::File, QString()))
        return e->step.answer;
    unexpected << QStringLiteral("file: ") + r.caption;
    return QString();
}

bool ScriptedInteraction::printSetup(QPrinter& printer, QWidget*)
{
    log << QStringLiteral("print setup");
    if (auto e = take(StepType::Print, QString())) {
        // A refused step, or an accepted one without a path, does not touch the printer.
        if (e->step.accept && !e->step.answer.isEmpty()) {
            QString file = e->step.answer;
            if (e->step.proposedFile) {
                // Qt's dialog: the document's name without what looks like
                // an extension, and ".pdf"; "print.pdf" for a document
                // without a name.
                static const QRegularExpression extension(QStringLiteral("(.*)\\.\\S+"));
                const QString name = printer.docName();
                // The first group is greedy and the pattern is not tied to the end: "lista.v2.txt"
                // keeps "lista.v2", while "Factura 1.5 enero" keeps just "Factura 1".
                const QRegularExpressionMatch m = extension.match(name);
                file += u'/' + (name.isEmpty() ? QStringLiteral("print") : m.hasMatch() ? m.captured(1) : name) +
                        QStringLiteral(".pdf");
            }
            // What QPrintDialog sets on its way out for a file printer.
            printer.setPrinterName(QString());
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
            printer.setPrintRange(QPrinter::AllPages);
            // Zero at both ends is Qt's way of setting no page limits, in keeping with AllPages.
            printer.setFromTo(0, 0);
        }
        return e->step.accept;
    }
    unexpected << QStringLiteral("print setup");
    return false;
}

int ScriptedInteraction::execDialog(QDialog& dialog)
{
    log << QStringLiteral("dialog: ") + dialog.objectName();
    // The handler receives the dialog without exec() being run here, and its return value becomes
    // the modal result. Its step is already off the queue, so requests the handler causes are met
    // by the steps that follow. A step without a handler counts as accepted.
    if (auto e = take(StepType::Dialog, QString()))
        return e->step.dialog ? e->step.dialog(dialog) : QDialog::Accepted;
    unexpected << QStringLiteral("dialog: ") + dialog.objectName();
    return QDialog::Rejected;
}
