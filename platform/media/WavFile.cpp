/*
 * Writes sound samples to a file as they arrive, behind a header whose sizes are known only at the
 * end. Opening writes that header for zero bytes and only then opens the device itself, so the
 * samples pushed in afterwards go through the write step, which counts them. Closing turns the
 * count into the final sizes and writes the header again over the first one.
 */
#include "platform/media/WavFile.h"

#include <QtEndian>

#include <algorithm>

namespace media {

namespace {

void le32(QByteArray& b, quint32 v)
{
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}

void le16(QByteArray& b, quint16 v)
{
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}

}  // namespace

WavFile::WavFile(const QString& path, WavFormat format) : m_file(path), m_format(format) {}

// The base class's destructor cannot reach this close(), so a file still open gets its sizes here.
WavFile::~WavFile()
{
    if (isOpen())
        close();
}

QByteArray WavFile::header(const WavFormat& f, quint32 dataBytes)
{
    QByteArray h;
    h.reserve(44);
    h.append("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
    le32(h, 36 + dataBytes);
    h.append("WAVE", 4);
    h.append("fmt ", 4);
    le32(h, 16);
    le16(h, 1);  // PCM
    le16(h, quint16(f.channels));
    le32(h, quint32(f.sampleRate));
    le32(h, quint32(f.bytesPerSecond()));
    le16(h, quint16(f.blockAlign()));
    le16(h, quint16(f.bitsPerSample));
    h.append("data", 4);
    le32(h, dataBytes);
    return h;
}

bool WavFile::open(OpenMode)
{
    m_data = 0;
    m_ok = true;
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        setErrorString(m_file.errorString());
        return false;
    }
    // A recording is its user's alone.
    m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray h = header(m_format, 0);
    if (m_file.write(h) != h.size() || !m_file.flush()) {
        setErrorString(m_file.errorString());
        m_file.close();
        return false;
    }
    return QIODevice::open(QIODevice::WriteOnly);
}

qint64 WavFile::writeData(const char* data, qint64 len)
{
    const qint64 n = m_file.write(data, len);
    if (n < 0) {
        m_ok = false;
        setErrorString(m_file.errorString());
        return -1;
    }
    // Counts what the file took, which may be less than len.
    m_data += n;
    return n;
}

void WavFile::close()
{
    if (!isOpen())
        return;
    QIODevice::close();
    // A sample split by the end of the input is dropped from the count, so
    // the data stays whole blocks.
    const quint32 datos = quint32(m_data - m_data % std::max(1, m_format.blockAlign()));
    // With 16-bit mono (blocks of 2 bytes), 1001 bytes received count as 1000 and the file is cut
    // to 1044.
    const QByteArray h = header(m_format, datos);
    if (!m_file.seek(0) || m_file.write(h) != h.size() || !m_file.resize(44 + datos)) {
        m_ok = false;
        setErrorString(m_file.errorString());
    }
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        m_ok = false;
}

}  // namespace media
