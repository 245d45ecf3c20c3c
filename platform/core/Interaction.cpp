#include "platform/core/Interaction.h"

#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace {
UserInteraction* g_current = nullptr;

WidgetInteraction& widgetInteraction()
{
    static WidgetInteraction impl;
    return impl;
}
}  // namespace

UserInteraction::~UserInteraction() = default;

UserInteraction& Interaction() { return g_current ? *g_current : widgetInteraction(); }

void SetInteraction(UserInteraction* impl) { g_current = impl; }

ScopedInteraction::ScopedInteraction(UserInteraction& impl) : m_previous(g_current) { g_current = &impl; }

ScopedInteraction::~ScopedInteraction() { g_current = m_previous; }

// ------------------------------------------------------------------ widgets

QString WidgetInteraction::message(const MessageRequest& r)
{
    QWidget* parent = QApplication::activeWindow();
    if (r.kind == QLatin1String("C")) {
        auto def = r.defaultValue == QLatin1String("SI") ? QMessageBox::Yes : QMessageBox::No;
        auto b = QMessageBox::question(parent, r.caption, r.text, QMessageBox::Yes | QMessageBox::No, def);
        return b == QMessageBox::Yes ? QStringLiteral("SI") : QStringLiteral("NO");
    }
    if (r.kind == QLatin1String("P")) {
        bool ok = false;
        bool password = r.answer == QLatin1String("Password");
        QString t = QInputDialog::getText(parent, r.caption, r.text,
                                          password ? QLineEdit::Password : QLineEdit::Normal,
                                          password ? QString() : r.answer, &ok);
        return ok ? t : QString();
    }
    if (r.kind == QLatin1String("M")) {
        QMessageBox box(QMessageBox::NoIcon, r.caption.isEmpty() ? QApplication::applicationDisplayName() : r.caption,
                        r.text, QMessageBox::Ok);
        box.exec();
    } else if (r.kind == QLatin1String("E"))
        QMessageBox::critical(parent, r.caption, r.text);
    else if (r.kind == QLatin1String("A"))
        QMessageBox::warning(parent, r.caption, r.text);
    else
        QMessageBox::information(parent, r.caption, r.text);
    return QString();
}

QString WidgetInteraction::chooseFile(const FileRequest& r)
{
    QWidget* parent = QApplication::activeWindow();
    switch (r.kind) {
    case FileRequest::Open:
        return QFileDialog::getOpenFileName(parent, r.caption, r.directory, r.filter);
    case FileRequest::Save:
        return QFileDialog::getSaveFileName(parent, r.caption, r.directory, r.filter);
    case FileRequest::Directory:
        return QFileDialog::getExistingDirectory(parent, r.caption, r.directory);
    }
    return QString();
}

bool WidgetInteraction::printSetup(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dlg(&printer, parent);
    return dlg.exec() == QDialog::Accepted;
}

int WidgetInteraction::execDialog(QDialog& dialog) { return dialog.exec(); }

// ----------------------------------------------------------------- scripted

ScriptedInteraction& ScriptedInteraction::answer(const QString& kind, const QString& answerText)
{
    Step s;
    s.expectKind = kind;
    s.answer = answerText;
    m_steps.push_back({StepType::Message, s});
    return *this;
}

ScriptedInteraction& ScriptedInteraction::file(const QString& path)
{
    Step s;
    s.answer = path;
    m_steps.push_back({StepType::File, s});
    return *this;
}

ScriptedInteraction& ScriptedInteraction::print(bool accept)
{
    Step s;
    s.accept = accept;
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

std::optional<ScriptedInteraction::Entry> ScriptedInteraction::take(StepType type, const QString& kind)
{
    if (m_steps.empty() || m_steps.front().type != type)
        return std::nullopt;
    const Entry& e = m_steps.front();
    if (type == StepType::Message && !e.step.expectKind.isEmpty() && e.step.expectKind != kind)
        return std::nullopt;
    Entry out = e;
    m_steps.pop_front();
    return out;
}

QString ScriptedInteraction::message(const MessageRequest& r)
{
    messages.push_back(r);
    log << r.kind + QStringLiteral(": ") + r.text;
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

bool ScriptedInteraction::printSetup(QPrinter&, QWidget*)
{
    log << QStringLiteral("print setup");
    if (auto e = take(StepType::Print, QString()))
        return e->step.accept;
    unexpected << QStringLiteral("print setup");
    return false;
}

int ScriptedInteraction::execDialog(QDialog& dialog)
{
    log << QStringLiteral("dialog: ") + dialog.objectName();
    if (auto e = take(StepType::Dialog, QString()))
        return e->step.dialog ? e->step.dialog(dialog) : QDialog::Accepted;
    unexpected << QStringLiteral("dialog: ") + dialog.objectName();
    return QDialog::Rejected;
}
