/*
 * Drives a serial device through QSerialPort and turns Qt's errors into errno codes with their
 * strerror text. A failed Qt call is looked up through lastError, which also clears the error, so
 * it does not taint the next check. Received and sent bytes are announced by Qt's signals, modem
 * line changes by a 50 ms timer that compares two looks; both end in raise, which lets through
 * what the listener asked for. Open the port before setEvents, as polling starts only on an open
 * port.
 */
#include "platform/serial/DevicePort.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstring>
#include <sys/ioctl.h>

namespace serial {

Error errorOf(int code)
{
    if (code == 0)
        return {};
    return {code, QString::fromLocal8Bit(std::strerror(code))};
}

int errnoOfText(const QString& text)
{
    for (int code = 1; code < 134; ++code)
        if (QString::fromLocal8Bit(std::strerror(code)) == text)
            return code;
    return EIO;
}

std::unique_ptr<Port> PortFactory::create() { return std::make_unique<DevicePort>(); }

DevicePort::DevicePort()
{
    // A line whose modem status changed is seen at the next look; the
    // driver gives no notice of it.
    m_modemTimer.setInterval(50);
    connect(&m_modemTimer, &QTimer::timeout, this, [this] { pollModem(); });
    // Queued: a read or write of the component may make the port signal from
    // inside it, and the component's handlers must not run there.
    connect(&m_port, &QSerialPort::readyRead, this, [this] { raise(EvRxChar); }, Qt::QueuedConnection);
    connect(
        &m_port, &QSerialPort::bytesWritten, this,
        [this](qint64) {
            // This runs later than the signal, so the port may have closed or been given more
            // bytes meanwhile; only an empty buffer counts as sent.
            if (m_port.isOpen() && m_port.bytesToWrite() == 0)
                raise(EvTxEmpty);
        },
        Qt::QueuedConnection);
}

DevicePort::~DevicePort() { close(); }

Error DevicePort::lastError()
{
    const QSerialPort::SerialPortError e = m_port.error();
    if (e == QSerialPort::NoError)
        return {};
    const QString text = m_port.errorString();
    m_port.clearError();
    if (e == QSerialPort::TimeoutError)
        return errorOf(ETIMEDOUT);
    if (e == QSerialPort::DeviceNotFoundError)
        return errorOf(ENOENT);
    // A permission error whose text is no strerror text comes out of the search as EIO, so it is
    // reported as EACCES instead.
    if (e == QSerialPort::PermissionError && errnoOfText(text) == EIO)
        return errorOf(EACCES);
    return errorOf(errnoOfText(text));
}

Error DevicePort::open(const QString& device)
{
    close();
    m_port.setPortName(device);
    m_hasModemLines = true;
    if (!m_port.open(QIODevice::ReadWrite))
        return lastError();
    return {};
}

void DevicePort::close()
{
    m_modemTimer.stop();
    if (m_port.isOpen())
        m_port.close();
    m_port.clearError();
}

Error DevicePort::apply(const Settings& s)
{
    // Each setting on its own, so that the one the device refuses is the one
    // reported; the others are kept.
    Error first;
    // lastError clears the port's error, so the next setting starts clean, and only the first
    // failure is kept. A refusal that leaves no Qt error counts as EINVAL.
    auto step = [&](bool ok) {
        if (!ok) {
            Error e = lastError();
            if (!first)
                first = e ? e : errorOf(EINVAL);
        }
    };
    step(m_port.setBaudRate(s.baudRate));
    step(m_port.setDataBits(s.dataBits == 7 ? QSerialPort::Data7 : QSerialPort::Data8));
    QSerialPort::Parity p = QSerialPort::NoParity;
    switch (s.parity) {
    case Parity::None: p = QSerialPort::NoParity; break;
    case Parity::Odd: p = QSerialPort::OddParity; break;
    case Parity::Even: p = QSerialPort::EvenParity; break;
    case Parity::Mark: p = QSerialPort::MarkParity; break;
    case Parity::Space: p = QSerialPort::SpaceParity; break;
    }
    step(m_port.setParity(p));
    step(m_port.setStopBits(s.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop));
    m_flow = s.flow;
    switch (s.flow) {
    case FlowControl::None: step(m_port.setFlowControl(QSerialPort::NoFlowControl)); break;
    case FlowControl::RtsCts: step(m_port.setFlowControl(QSerialPort::HardwareControl)); break;
    case FlowControl::XonXoff: step(m_port.setFlowControl(QSerialPort::SoftwareControl)); break;
    case FlowControl::DtrDsr:
        // The line discipline has no DTR/DSR handshake.
        if (!first)
            first = errorOf(EINVAL);
        break;
    }
    return first;
}

Error DevicePort::write(const QByteArray& bytes, int timeoutMs)
{
    if (!m_port.isOpen())
        return errorOf(EBADF);
    if (m_port.write(bytes) != bytes.size())
        return lastError();
    // QSerialPort::write only fills Qt's buffer; the bytes leave while this loop waits for the
    // buffer to empty.
    while (m_port.bytesToWrite() > 0)
        if (!m_port.waitForBytesWritten(timeoutMs)) {
            Error e = lastError();
            return e ? e : errorOf(ETIMEDOUT);
        }
    return {};
}

QByteArray DevicePort::read(int max, Error* error)
{
    if (!m_port.isOpen()) {
        if (error)
            *error = errorOf(EBADF);
        return {};
    }
    if (m_port.bytesAvailable() == 0) {
        // Takes what the driver holds without waiting (a time-out of 0 is no error).
        m_port.waitForReadyRead(0);
        // The zero wait leaves a time-out error on the port when nothing has come; left there,
        // modemLines would take it for its own failure.
        m_port.clearError();
    }
    return m_port.read(max);
}

int DevicePort::bytesWaiting()
{
    if (!m_port.isOpen())
        return 0;
    int pending = 0;
    // Counts the bytes Qt has not fetched yet as well: 3 in Qt's buffer and 5 in the driver give
    // 8. A failed query counts as 0.
    if (::ioctl(int(m_port.handle()), FIONREAD, &pending) != 0)
        pending = 0;
    return int(m_port.bytesAvailable()) + pending;
}

int DevicePort::bytesToWrite() { return m_port.isOpen() ? int(m_port.bytesToWrite()) : 0; }

Error DevicePort::purgeInput() { return m_port.clear(QSerialPort::Input) ? Error{} : lastError(); }
Error DevicePort::purgeOutput() { return m_port.clear(QSerialPort::Output) ? Error{} : lastError(); }

Error DevicePort::setBreak(bool on) { return m_port.setBreakEnabled(on) ? Error{} : lastError(); }

// Judges the result of a modem call. ENOTTY clears m_hasModemLines, after which the modem calls
// return at once until open sets it again.
Error DevicePort::modemResult(bool ok)
{
    if (ok)
        return {};
    Error e = lastError();
    if (e.code == ENOTTY) {
        m_hasModemLines = false;
        return {};
    }
    return e;
}

Error DevicePort::setDtr(bool on)
{
    if (!m_hasModemLines)
        return {};
    return modemResult(m_port.setDataTerminalReady(on));
}

Error DevicePort::setRts(bool on)
{
    // Under RTS/CTS handshake the driver drives RTS.
    if (!m_hasModemLines || m_flow == FlowControl::RtsCts)
        return {};
    return modemResult(m_port.setRequestToSend(on));
}

unsigned DevicePort::modemLines()
{
    if (!m_hasModemLines || !m_port.isOpen())
        return 0;
    const QSerialPort::PinoutSignals p = m_port.pinoutSignals();
    // pinoutSignals returns an empty set both when no line is up and when it fails, so the error
    // tells the two apart.
    if (m_port.error() != QSerialPort::NoError) {
        modemResult(false);
        return 0;
    }
    unsigned lines = 0;
    if (p & QSerialPort::ClearToSendSignal)
        lines |= LineCts;
    if (p & QSerialPort::DataSetReadySignal)
        lines |= LineDsr;
    if (p & QSerialPort::DataCarrierDetectSignal)
        lines |= LineRlsd;
    if (p & QSerialPort::RingIndicatorSignal)
        lines |= LineRing;
    return lines;
}

void DevicePort::setEvents(PortEvents* listener, unsigned mask)
{
    m_listener = listener;
    m_mask = listener ? mask : 0;
    const unsigned modem = EvCts | EvDsr | EvRlsd | EvRing;
    if ((m_mask & modem) && m_port.isOpen() && m_hasModemLines) {
        // The present state is the baseline, so lines already up raise nothing. This look may also
        // find that the device has no modem lines, hence the second test before the timer starts.
        m_lines = modemLines();
        if (m_hasModemLines)
            m_modemTimer.start();
    } else {
        m_modemTimer.stop();
    }
}

void DevicePort::raise(unsigned mask)
{
    mask &= m_mask;
    if (mask && m_listener)
        m_listener->portEvents(mask);
}

void DevicePort::pollModem()
{
    const unsigned now = modemLines();
    if (!m_hasModemLines) {
        m_modemTimer.stop();
        return;
    }
    // XOR leaves the lines that differ: going from 1 (CTS) to 3 (CTS and DSR) gives 2, so EvDsr
    // alone is raised.
    const unsigned changed = now ^ m_lines;
    // Stored before raise, because the listener may call back into setEvents, which takes a new
    // baseline.
    m_lines = now;
    unsigned events = 0;
    if (changed & LineCts)
        events |= EvCts;
    if (changed & LineDsr)
        events |= EvDsr;
    if (changed & LineRlsd)
        events |= EvRlsd;
    // Ring is reported when it starts and not when it stops; the other lines are reported both
    // ways.
    if ((changed & LineRing) && (now & LineRing))
        events |= EvRing;
    raise(events);
}

}  // namespace serial
