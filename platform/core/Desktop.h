#pragma once
// Handing an address or a file to the program the desktop opens it with (a
// browser, the mail program, a document's viewer). Qt's own hand-off starts
// the desktop's opener and answers that all went well whether or not a
// program took the address; here the opener's answer is waited for a moment,
// so that the caller can tell the user when nothing could open it.
//
// A seam: tests install a scripted desktop.
class QUrl;

class Desktop {
public:
    virtual ~Desktop() = default;
    // True when a program took the address (or is opening it); false when
    // the desktop has none for it.
    virtual bool open(const QUrl& url);
};

// The desktop in force (the installed one, or the real one).
Desktop& TheDesktop();
