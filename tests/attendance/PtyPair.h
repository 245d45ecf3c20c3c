#pragma once
// Two joined pseudo-terminals made by socat (pty,raw,echo=0 at both ends,
// links in a temporary folder): the program opens one end as its serial port,
// the test's fake terminal holds the other. socat is stopped by its process id.
#include "attendance/TSerial.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <sys/types.h>

namespace attendancetest {

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    bool ok() const { return m_fd >= 0; }
    QString error() const { return m_error; }
    QString programEnd() const { return m_dir.filePath("programa"); }
    QString terminalEnd() const { return m_dir.filePath("terminal"); }
    // The far end: writes bytes; reads what arrives within `ms` of the last byte.
    void send(const QByteArray& bytes);
    QByteArray receive(int ms = 200);
    // Reads until `n` bytes came or `ms` passed.
    QByteArray receiveExactly(int n, int ms = 3000);

private:
    QTemporaryDir m_dir;
    pid_t m_pid = -1;
    int m_fd = -1;
    QString m_error;
};

// Port n opens the program's end of a pair.
class PuertoDePrueba : public DispositivosSerie {
public:
    explicit PuertoDePrueba(QString device) : m_device(std::move(device)) {}
    QString Dispositivo(int) override { return m_device; }
    QString m_device;
};

}  // namespace attendancetest
