/*
 * Wraps one QSerialPort as a Port and adds the state needed to report events: who listens, to
 * what, and how the modem lines stood at the last look.
 */
#pragma once
// The serial port of a device, on QSerialPort.
#include "platform/serial/SerialPort.h"

#include <QObject>
#include <QSerialPort>
#include <QTimer>

namespace serial {

class DevicePort : public QObject, public Port {
public:
    DevicePort();
    ~DevicePort() override;
    Error open(const QString& device) override;
    void close() override;
    bool isOpen() const override { return m_port.isOpen(); }
    Error apply(const Settings& settings) override;
    Error write(const QByteArray& bytes, int timeoutMs) override;
    QByteArray read(int max, Error* error) override;
    int bytesWaiting() override;
    int bytesToWrite() override;
    Error purgeInput() override;
    Error purgeOutput() override;
    Error setBreak(bool on) override;
    Error setDtr(bool on) override;
    Error setRts(bool on) override;
    unsigned modemLines() override;
    void setEvents(PortEvents* listener, unsigned mask) override;

private:
    Error lastError();
    // A modem-line call on a device that has none (ENOTTY) is no error.
    Error modemResult(bool ok);
    void raise(unsigned mask);
    void pollModem();

    QSerialPort m_port;
    QTimer m_modemTimer;
    // Not owned; it must outlive the port or be removed with setEvents(nullptr, 0), since close
    // keeps it.
    PortEvents* m_listener = nullptr;
    unsigned m_mask = 0;
    // Line state at the last look, in ModemLine bits, not Event bits.
    unsigned m_lines = 0;
    // Assumed true until a call fails with ENOTTY.
    bool m_hasModemLines = true;
    FlowControl m_flow = FlowControl::None;
};

}  // namespace serial
