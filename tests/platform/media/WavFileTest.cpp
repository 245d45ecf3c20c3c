// The wave-audio writer: the header of the dictation format byte for byte,
// sizes written on close (whole samples only), and a file that cannot be
// created.
#include "platform/media/WavFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray Leer(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(WavFile, MonoSixteenBitsAt44100WritesTheHeaderAndItsSizesOnClose)
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath("voz.wav");
    {
        QFile viejo(ruta);  // a longer file of that name is replaced
        ASSERT_TRUE(viejo.open(QIODevice::WriteOnly));
        viejo.write(QByteArray(1000, 'x'));
    }
    media::WavFile w(ruta);
    ASSERT_TRUE(w.open());
    EXPECT_EQ(Leer(ruta).size(), 44);
    EXPECT_EQ(QFile::permissions(ruta) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    EXPECT_EQ(w.write(QByteArray::fromHex("0100ff7f")), 4);
    EXPECT_EQ(w.write(QByteArray::fromHex("0080aa")), 3);  // the last sample arrives split
    w.close();
    EXPECT_TRUE(w.ok());
    // RIFF, 36 + 6, WAVE, fmt of 16 bytes: PCM, 1 channel, 44,100 Hz,
    // 88,200 bytes a second, blocks of 2, 16 bits; data of 6 bytes.
    EXPECT_EQ(Leer(ruta).toHex(),
              QByteArray("524946462a00000057415645666d74201000000001000100"
                         "44ac000088580100020010006461746106000000"
                         "0100ff7f0080"));
}

TEST(WavFile, AnEmptyRecordingIsAValidFileAndAMissingFolderFails)
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath("vacia.wav");
    {
        media::WavFile w(ruta, {22050, 2, 16});
        ASSERT_TRUE(w.open());
    }  // closed by its destructor
    const QByteArray b = Leer(ruta);
    ASSERT_EQ(b.size(), 44);
    EXPECT_EQ(b.mid(4, 4).toHex(), "24000000");
    EXPECT_EQ(b.mid(22, 2).toHex(), "0200");       // channels
    EXPECT_EQ(b.mid(28, 4).toHex(), "88580100");   // 22,050 x 4 bytes a second
    EXPECT_EQ(b.mid(32, 2).toHex(), "0400");       // block
    EXPECT_EQ(b.mid(40, 4).toHex(), "00000000");

    media::WavFile sinCarpeta(dir.filePath("no/existe.wav"));
    EXPECT_FALSE(sinCarpeta.open());
    EXPECT_FALSE(sinCarpeta.errorString().isEmpty());
}

}  // namespace
