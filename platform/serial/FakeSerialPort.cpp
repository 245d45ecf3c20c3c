/*
 * Plays a serial port for tests: it records what it is asked to do, keeps received bytes in memory
 * and answers with the errors a test has set. Bytes enter through feed and leave through read;
 * events wait for the event loop, so a test has to let it run before the listener hears anything.
 */
#include "platform/serial/FakeSerialPort.h"

#include <QTimer>
#include <cerrno>

namespace serial {

QByteArray FakeSerialPort::written() const
{
    QByteArray all;
    for (const Write& w : writes)
        all += w.bytes;
    return all;
}

void FakeSerialPort::feed(const QByteArray& bytes)
{
    rx += bytes;
    raise(EvRxChar);
}

void FakeSerialPort::raise(unsigned mask)
{
    // The mask, listener and open state are tested when the timer fires, so closing the port first
    // drops the event. With this as context, a destroyed fake gets no call.
    QTimer::singleShot(0, this, [this, mask] {
        const unsigned m = mask & m_mask;
        if (m_open && m && m_listener)
            m_listener->portEvents(m);
    });
}

Error FakeSerialPort::open(const QString& device)
{
    calls << "open " + device;
    if (!devices.contains(device))
        return errorOf(ENOENT);
    m_open = true;
    openedDevice = device;
    return {};
}

void FakeSerialPort::close()
{
    if (m_open)
        calls << "close";
    m_open = false;
    // Dropped here, so setEvents has to be called again after reopening.
    m_listener = nullptr;
    m_mask = 0;
}

Error FakeSerialPort::apply(const Settings& settings)
{
    applied.push_back(settings);
    return applyError;
}

Error FakeSerialPort::write(const QByteArray& bytes, int timeoutMs)
{
    if (!m_open)
        return errorOf(EBADF);
    if (writeError)
        return writeError;
    // Refused writes return above and are not recorded.
    writes.push_back({bytes, timeoutMs});
    return {};
}

QByteArray FakeSerialPort::read(int max, Error* error)
{
    ++reads;
    if (!m_open) {
        if (error)
            *error = errorOf(EBADF);
        return {};
    }
    const QByteArray out = rx.left(max);
    rx.remove(0, out.size());
    return out;
}

Error FakeSerialPort::purgeInput()
{
    calls << "purge in";
    rx.clear();
    return {};
}

Error FakeSerialPort::purgeOutput()
{
    calls << "purge out";
    return {};
}

Error FakeSerialPort::setBreak(bool on)
{
    calls << QString("break %1").arg(on);
    return {};
}

Error FakeSerialPort::setDtr(bool on)
{
    if (modemLinesPresent)
        calls << QString("dtr %1").arg(on);
    return {};
}

Error FakeSerialPort::setRts(bool on)
{
    if (modemLinesPresent)
        calls << QString("rts %1").arg(on);
    return {};
}

void FakeSerialPort::setEvents(PortEvents* listener, unsigned mask)
{
    m_listener = listener;
    m_mask = listener ? mask : 0;
}

std::unique_ptr<Port> FakePortFactory::create()
{
    auto port = std::make_unique<FakeSerialPort>();
    port->devices = devices;
    // A QPointer goes null when the port's owner deletes it, so the test's record never dangles.
    made.emplace_back(port.get());
    return port;
}

}  // namespace serial
