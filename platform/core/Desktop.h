#pragma once
// Handing an address or a file to the program the desktop opens it with (a
// browser, the mail program, a document's viewer). Qt's own hand-off starts
// the desktop's opener and answers that all went well whether or not a
// program took the address; here the opener's answer is listened for, so
// that the caller can tell the user when nothing could open it.
//
// A seam: tests install a scripted desktop.
#include <functional>

class QUrl;

class Desktop {
public:
    virtual ~Desktop() = default;
    // Hands the address over and returns at once. When the desktop answers
    // that it has no program for it, NotTaken runs on the main thread, then
    // or later (the opener may take seconds to say so); it never runs when
    // a program took the address.
    virtual void open(const QUrl& url, const std::function<void()>& NotTaken);
};

// The desktop in force (the installed one, or the real one).
Desktop& TheDesktop();
