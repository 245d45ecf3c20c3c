#pragma once
// A serial line as the terminal component needs it: open a device, apply a
// settings block, write with a time-out, read what the driver holds without
// waiting, purge, break, modem lines, and events on the main thread. The
// device implementation runs on QSerialPort; FakeSerialPort.h scripts one for
// what a pseudo-terminal cannot show.
//
// Errors carry the operating system's code and text (errno and strerror):
// the component reports both.
#include "platform/core/Seam.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace serial {

enum class Parity { None, Odd, Even, Mark, Space };
enum class FlowControl { None, RtsCts, DtrDsr, XonXoff };

// The settings block, built whole before it is applied.
struct Settings {
    int baudRate = 9600;
    int dataBits = 8;
    Parity parity = Parity::None;
    int stopBits = 1;
    FlowControl flow = FlowControl::None;
    bool checkParity = true;
    int xonLimit = 341;
    int xoffLimit = 341;
    char xonChar = 17;
    char xoffChar = 19;
    char errorChar = '?';
    bool operator==(const Settings&) const = default;
};

struct Error {
    int code = 0;  // errno
    QString text;  // strerror of the code
    explicit operator bool() const { return code != 0; }
};
Error errorOf(int code);
// The errno whose text is `text` (the texts Qt reports are strerror's); EIO
// when none is.
int errnoOfText(const QString& text);

// Port events, a mask of these bits.
enum Event : unsigned {
    EvCts = 1,
    EvDsr = 2,
    EvRlsd = 4,
    EvTxEmpty = 8,
    EvBreak = 16,
    EvRing = 32,
    EvRxChar = 64,
};

// Modem input lines, a mask.
enum ModemLine : unsigned { LineCts = 1, LineDsr = 2, LineRlsd = 4, LineRing = 8 };

class PortEvents {
public:
    virtual ~PortEvents() = default;
    // Called on the main thread, from the event loop, never from inside a
    // call of the port's own members.
    virtual void portEvents(unsigned mask) = 0;
};

class Port {
public:
    virtual ~Port() = default;
    virtual Error open(const QString& device) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual Error apply(const Settings& settings) = 0;
    // Writes the bytes and waits for them to leave at most timeoutMs.
    virtual Error write(const QByteArray& bytes, int timeoutMs) = 0;
    // At most `max` bytes of what the driver holds now; never waits.
    virtual QByteArray read(int max, Error* error) = 0;
    virtual int bytesWaiting() = 0;
    virtual int bytesToWrite() = 0;
    virtual Error purgeInput() = 0;
    virtual Error purgeOutput() = 0;
    virtual Error setBreak(bool on) = 0;
    // A device without modem lines (a pseudo-terminal) answers no error and
    // does nothing.
    virtual Error setDtr(bool on) = 0;
    virtual Error setRts(bool on) = 0;
    virtual unsigned modemLines() = 0;
    // The events the listener wants (a mask of Event); 0 stops them.
    virtual void setEvents(PortEvents* listener, unsigned mask) = 0;
};

// Where ports come from: the device implementation unless a test installs
// its own.
class PortFactory {
public:
    virtual ~PortFactory() = default;
    virtual std::unique_ptr<Port> create();
};

}  // namespace serial
