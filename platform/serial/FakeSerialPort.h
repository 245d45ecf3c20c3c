#pragma once
// A scripted serial port: what a pseudo-terminal cannot show (refused
// settings, write time-outs, modem lines, events) and a record of every call.
// Events raised with `raise` or by `feed` reach the listener from the event
// loop, as the device's do.
#include "platform/serial/SerialPort.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <vector>

namespace serial {

class FakeSerialPort : public QObject, public Port {
public:
    struct Write {
        QByteArray bytes;
        int timeoutMs;
    };
    // What the test scripts.
    QSet<QString> devices;    // names that open; every other is ENOENT
    Error applyError;         // answer of every apply
    Error writeError;         // answer of every write (bytes not kept)
    bool modemLinesPresent = true;
    unsigned lines = 0;       // the modem input lines
    QByteArray rx;            // bytes the driver holds
    // What the port saw.
    QString openedDevice;
    std::vector<Settings> applied;
    std::vector<Write> writes;
    QByteArray written() const;  // every byte written, in order
    QStringList calls;           // "open", "close", "dtr 1", "rts 0", "break 1", "purge in"...
    int reads = 0;

    void feed(const QByteArray& bytes);  // bytes arrive (a received-character event)
    void raise(unsigned mask);           // events come

    Error open(const QString& device) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    Error apply(const Settings& settings) override;
    Error write(const QByteArray& bytes, int timeoutMs) override;
    QByteArray read(int max, Error* error) override;
    int bytesWaiting() override { return m_open ? int(rx.size()) : 0; }
    int bytesToWrite() override { return 0; }
    Error purgeInput() override;
    Error purgeOutput() override;
    Error setBreak(bool on) override;
    Error setDtr(bool on) override;
    Error setRts(bool on) override;
    unsigned modemLines() override { return modemLinesPresent ? lines : 0; }
    void setEvents(PortEvents* listener, unsigned mask) override;

private:
    bool m_open = false;
    PortEvents* m_listener = nullptr;
    unsigned m_mask = 0;
};

// Hands out fakes: the test keeps a pointer to each one made.
class FakePortFactory : public PortFactory {
public:
    std::unique_ptr<Port> create() override;
    std::vector<QPointer<FakeSerialPort>> made;
    FakeSerialPort* last() const { return made.empty() ? nullptr : made.back().data(); }
    // Set up every new fake like this one.
    QSet<QString> devices;
};

}  // namespace serial
