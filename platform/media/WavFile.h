#pragma once
// A PCM wave-audio file written as the samples arrive: the header first with
// empty sizes, the samples after it, and on close the RIFF and data sizes
// written into the header. A device, so that a sound input can push its
// samples straight into it.
#include <QFile>
#include <QIODevice>

namespace media {

struct WavFormat {
    int sampleRate = 44100;
    int channels = 1;
    int bitsPerSample = 16;
    int blockAlign() const { return channels * bitsPerSample / 8; }
    int bytesPerSecond() const { return sampleRate * blockAlign(); }
};

class WavFile : public QIODevice {
public:
    explicit WavFile(const QString& path, WavFormat format = {});
    ~WavFile() override;

    // Creates the file (replacing one of that name) and writes the header;
    // false, with errorString(), when it cannot be written.
    bool open(OpenMode mode = WriteOnly) override;
    // Writes the sizes into the header and closes the file.
    void close() override;
    // False when a write or the closing failed since open.
    bool ok() const { return m_ok; }
    qint64 dataBytes() const { return m_data; }
    bool isSequential() const override { return true; }

    // The 44-byte header of a file with that many bytes of samples.
    static QByteArray header(const WavFormat& format, quint32 dataBytes);

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override;

private:
    QFile m_file;
    WavFormat m_format;
    qint64 m_data = 0;
    bool m_ok = true;
};

}  // namespace media
