// The clock-terminal dialogue of both protocols: addresses, check characters
// and framing as plain code; then every operation byte for byte over a
// pseudo-terminal pair, with a fake terminal at the far end that answers polls
// with scripted fragments, garbage or nothing. The waits between reads are
// counted through the waits' seam; no test depends on the clock.
#include "attendance/TSerial.h"
#include "attendance/TerminalesPresencia.h"
#include "platform/core/Interaction.h"
#include "platform/serial/FakeSerialPort.h"
#include "tests/attendance/PtyPair.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <deque>
#include <gtest/gtest.h>

namespace {

using namespace attendancetest;

QByteArray tramaBytes(std::initializer_list<int> b)
{
    QByteArray out;
    for (int c : b)
        out += char(c);
    return out;
}
// Puts one code point per number, so an expected text can hold characters above 255, such as
// 0x20AC.
QString texto(std::initializer_list<int> b)
{
    QString out;
    for (int c : b)
        out += QChar(c);
    return out;
}

// Eight data bits are set because the pseudo-terminal refuses seven; the rest keeps the defaults
// of the structure.
ConfiguracionTerminales porDefecto()
{
    ConfiguracionTerminales c;
    c.BitsDatos = "8";
    return c;
}
ConfiguracionTerminales dorlet()
{
    ConfiguracionTerminales c = porDefecto();
    c.TipoTerminal = "DORLET";
    return c;
}

TEST(TerminalFrames, AddressesChecksAndInactiveTerminals)
{
    const ConfiguracionTerminales d = porDefecto(), x = dorlet();
    // The default address is byte 5 and one character, digits up to 9 and then letters, so 10 is
    // 'A' and 31 is 'V'. Numbers outside 0 to 31 have no address and give an empty text. For
    // DORLET the poll is the same whatever the number.
    struct Dir {
        int n;
        QString esperado;
    } dirs[] = {{0, texto({5, '0'})}, {9, texto({5, '9'})}, {10, texto({5, 'A'})}, {31, texto({5, 'V'})}, {32, ""}, {-1, ""}};
    for (const Dir& c : dirs) {
        EXPECT_EQ(TTerminalesPresencia::DireccionTerminal(d, c.n), c.esperado) << c.n;
        EXPECT_EQ(TTerminalesPresencia::DireccionTerminal(x, c.n), "EXFC") << c.n;
    }
    // The DORLET values match a count of the one-bits in the digits, with letters adding nothing:
    // 1, 2, 3 and 0 in "H1230" have 1 + 1 + 2 + 0 = 4, written "04". Two digits are the minimum,
    // and the run of sevens at three bits each passes 99 and takes three.
    EXPECT_EQ(TTerminalesPresencia::CalcularLCR(x, "H1230"), "04");
    EXPECT_EQ(TTerminalesPresencia::CalcularLCR(x, "J"), "00");
    EXPECT_EQ(TTerminalesPresencia::CalcularLCR(x, "7777777777777777777777777777777777"), "102");
    // The default check is one character, the exclusive or of the text: one 'A' gives itself, two
    // cancel out to 0, and an empty text gives 0 as well.
    EXPECT_EQ(TTerminalesPresencia::CalcularLCR(d, "A"), "A");
    EXPECT_EQ(TTerminalesPresencia::CalcularLCR(d, "AA"), texto({0}));
    EXPECT_EQ(TTerminalesPresencia::CalcularLCR(d, ""), texto({0}));
    EXPECT_TRUE(TTerminalesPresencia::EsReconocimiento(texto({6})));
    EXPECT_FALSE(TTerminalesPresencia::EsReconocimiento(texto({6, 6})));
    ConfiguracionTerminales i = d;
    // Entries are compared whole and as text, with blanks around them ignored: 2 is not found
    // inside "12", and "07" does not stand for 7.
    i.TerminalesInactivos = "1, 5,12";
    EXPECT_TRUE(TTerminalesPresencia::EsTerminalInactivo(i, 5));
    EXPECT_TRUE(TTerminalesPresencia::EsTerminalInactivo(i, 12));
    EXPECT_FALSE(TTerminalesPresencia::EsTerminalInactivo(i, 2));
    i.TerminalesInactivos = "07";
    EXPECT_FALSE(TTerminalesPresencia::EsTerminalInactivo(i, 7));
    // The card number is padded with zeros to eight digits but not cut, so a ninth digit makes the
    // message one character longer and shifts what follows it.
    EXPECT_EQ(TTerminalesPresencia::MensajeTarjeta(12345678).size(), 36);
    EXPECT_EQ(TTerminalesPresencia::MensajeTarjeta(123456789).size(), 37);
    EXPECT_EQ(TTerminalesPresencia::MensajeTarjeta(42), "2100000042" "000000" "000000" "0000" "00" "1003" "1003");
}

// Each wait lets the fake terminal answer with the next scripted fragment
// (nothing once the script is done) and returns when the bytes are at the
// program's end of the line.
class EsperaGuionada : public EsperaTerminales {
public:
    EsperaGuionada(PtyPair& par) : m_par(par) {}
    // Nothing sleeps here: the wait is recorded and returns. The waits between reads are the ones
    // of 100, so other lengths, such as the 1000 after configuring the port, use up no fragment.
    void Esperar(int ms) override
    {
        esperas << ms;
        if (ms != 100)
            return;
        QByteArray frag;
        // An empty entry in the script is a wait in which the terminal stays silent, which differs
        // from the end of the script only in that more may follow. With sinFin set, the end of the
        // script turns into endless data.
        if (!guion.empty()) {
            frag = guion.front();
            guion.pop_front();
        } else if (sinFin) {
            frag = QByteArray(1000, 'z');
        }
        if (frag.isEmpty() || !serie)
            return;
        const int antes = serie->RxWaiting();
        m_par.send(frag);
        QElapsedTimer t;
        t.start();
        // Returning before the bytes have arrived would look like silence to the reader and make
        // the result depend on the speed of the line. The count is relative to what was already
        // waiting, and five seconds bound the loop.
        while (serie->RxWaiting() < antes + frag.size() && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    std::deque<QByteArray> guion;
    bool sinFin = false;
    TSerial* serie = nullptr;
    QList<int> esperas;

private:
    PtyPair& m_par;
};

class TerminalPtyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!par.ok())
            VOSKELT_SKIP_MISSING() << par.error().toStdString();
        dispositivo.m_device = par.programEnd();
        // Port errors are collected as text instead of opening dialogs, so a test can tell them
        // from the warnings of the terminal code, which appear in the log under "A: ".
        serie.NotifyErrors = neEvent;
        serie.OnError = [this](QObject*) { errores << serie.ErrorText(); };
        espera.serie = &serie;
    }
    QStringList avisos() const { return guion.log.filter(QRegularExpression("^A: ")); }
    // What the far end receives: the bytes expected as they come (however
    // slowly the line carries them), then anything more.
    void recibido(const QByteArray& esperado, const char* caso = "")
    {
        // Waiting for the expected length first lets a slow line finish; the short second read
        // then catches surplus bytes, which would otherwise spoil the next check.
        QByteArray llegado = par.receiveExactly(int(esperado.size()), 5000);
        llegado += par.receive(30);
        EXPECT_EQ(llegado, esperado) << caso;
    }

    PtyPair par;
    PuertoDePrueba dispositivo{QString()};
    ScopedSeam<DispositivosSerie> seamDispositivo{dispositivo};
    ScriptedInteraction guion;
    ScopedInteraction seamGuion{guion};
    EsperaGuionada espera{par};
    ScopedSeam<EsperaTerminales> seamEspera{espera};
    TSerial serie;
    TTerminalesPresencia t{serie};
    QStringList errores;
};

TEST_F(TerminalPtyTest, PollsOfBothProtocolsAndAnswersInFragmentsGarbageOrSilence)
{
    // esperas shows when reading stops: after three silent waits in a row. One answer therefore
    // takes 1 + 3 = 4 waits. The fragments with single silences between them take 5 + 3 = 8, since
    // each new fragment starts the count again. Terminal 32 has no address, so nothing is sent,
    // but the three waits still happen. In the garbage row, 0x80 reads back as the euro sign.
    struct Case {
        const char* name;
        ConfiguracionTerminales cfg;
        int terminal;
        QByteArray enviado;
        std::deque<QByteArray> respuesta;
        QString leido;
        int esperas;
    } casos[] = {
        {"default, terminal 10, one answer", porDefecto(), 10, tramaBytes({5, 'A'}), {"0123"}, "0123", 4},
        {"default, fragments and a silent wait between", porDefecto(), 0, tramaBytes({5, '0'}),
         {tramaBytes({2, 'a'}), "", "b", "", tramaBytes({3, 0xE9})}, texto({2, 'a', 'b', 3, 0xE9}), 8},
        {"default, garbage", porDefecto(), 31, tramaBytes({5, 'V'}), {tramaBytes({0xFF, 0x00, 0x80})}, texto({0xFF, 0, 0x20AC}), 4},
        {"default, silence", porDefecto(), 9, tramaBytes({5, '9'}), {}, "", 3},
        {"default, no address", porDefecto(), 32, "", {}, "", 3},
        {"dorlet", dorlet(), 5, "?EXFC", {"01M..FC"}, "01M..FC", 4},
    };
    for (Case& c : casos) {
        espera.esperas.clear();
        espera.guion = c.respuesta;
        EXPECT_EQ(t.LeerMarcaje(c.cfg, c.terminal), c.leido) << c.name;
        recibido(c.enviado, c.name);
        EXPECT_EQ(espera.esperas.size(), c.esperas) << c.name;
    }
    EXPECT_TRUE(errores.isEmpty()) << errores.join("\n").toStdString();
    EXPECT_TRUE(avisos().isEmpty());
}

TEST_F(TerminalPtyTest, ATerminalThatNeverStopsIsCutAtTheLimitWithAWarning)
{
    // The fake adds 1000 bytes per wait, so the limit of 8192 falls within the ninth fragment and
    // the answer must be cut to it exactly. The warning needs its scripted answer beforehand.
    espera.sinFin = true;
    guion.answer("A", "");
    const QString r = t.LeerMarcaje(porDefecto(), 1);
    EXPECT_EQ(r.size(), TTerminalesPresencia::LimiteRespuesta);
    ASSERT_EQ(avisos().size(), 1);
    EXPECT_TRUE(avisos()[0].contains("8192")) << avisos()[0].toStdString();
}

TEST_F(TerminalPtyTest, ClockDateCardAndAcknowledgementsByteForByte)
{
    const TDateTime momento = TDateTime::fromQDateTime(QDateTime(QDate(2026, 3, 5), QTime(9, 7)));  // a Thursday
    // Default protocol.
    const ConfiguracionTerminales d = porDefecto();
    EXPECT_TRUE(t.PonerEnHora(d, momento));
    EXPECT_EQ(espera.esperas, QList<int>{1000}) << "just configured";
    QByteArray h = "H0907";
    // The frame is 0x1F, '0', 2, the text, 3 and the check character, which is computed over the
    // text alone, without the framing bytes.
    recibido(tramaBytes({0x1F, '0', 2}) + h + tramaBytes({3}) + TTerminalesPresencia::CalcularLCR(d, QString::fromLatin1(h)).toLatin1());
    EXPECT_TRUE(t.PonerEnFecha(d, momento));
    recibido(tramaBytes({0x1F, '0', 2}) + "J260305" + tramaBytes({3}) + TTerminalesPresencia::CalcularLCR(d, "J260305").toLatin1());
    t.AlmacenarTarjeta(d, 12345678);
    const QString tarjeta = TTerminalesPresencia::MensajeTarjeta(12345678);
    recibido("?" + tramaBytes({0x1F, '0', 2}) + tarjeta.toLatin1() + tramaBytes({3}) + TTerminalesPresencia::CalcularLCR(d, tarjeta).toLatin1());
    t.EnviarReconocimiento(d, true);
    t.EnviarReconocimiento(d, false);
    // A positive acknowledgement is byte 6 and a negative one is 0x15; they go out bare, without a
    // frame.
    recibido(tramaBytes({6, 0x15}));
    // The port was configured once, by the first operation; the four after it reuse it and add a
    // single wait of 100.
    EXPECT_EQ(espera.esperas, QList<int>({1000, 100}));
    // "DORLET".
    const ConfiguracionTerminales x = dorlet();
    EXPECT_TRUE(t.PonerEnHora(x, momento));
    recibido("01MH0907" + TTerminalesPresencia::CalcularLCR(x, "H0907").toLatin1() + "FC");
    EXPECT_TRUE(t.PonerEnFecha(x, momento));
    // The date message carries the time as well: 0907, then 050326 as day, month and year, then 3
    // for the Thursday. The 17 before "FC" equals the one-bits of the digits from 1609 up to that
    // 3.
    recibido("?01M160907050326317FC");
    t.AlmacenarTarjeta(x, 123456789);
    const QString t9 = TTerminalesPresencia::MensajeTarjeta(123456789);
    recibido("?01M" + t9.toLatin1() + TTerminalesPresencia::CalcularLCR(x, t9).toLatin1() + "FC");
    t.EnviarReconocimiento(x, true);
    t.EnviarReconocimiento(x, false);
    // The positive answer is "O", and the negative one sends nothing.
    recibido("O");
    EXPECT_TRUE(errores.isEmpty()) << errores.join("\n").toStdString();
}

TEST_F(TerminalPtyTest, PortSettingsFromTheParameters)
{
    // Empty parameters must come out the same as "Ninguna", "1" and "8", so an installation that
    // never set them gets a usable port.
    struct Case {
        const char *paridad, *stop, *datos;
        eParity p;
        eStopBits s;
        eDataBits b;
    } casos[] = {
        {"", "", "", paNone, st1bit, d8bit},
        {"Ninguna", "1", "8", paNone, st1bit, d8bit},
        {"Par", "2", "7", paEven, st2bit, d7bit},
        {"Impar", "2", "8", PaOdd, st2bit, d8bit},
    };
    for (const Case& c : casos) {
        ConfiguracionTerminales cfg;
        cfg.Paridad = c.paridad;
        cfg.BitsStop = c.stop;
        cfg.BitsDatos = c.datos;
        cfg.Velocidad = "19200";
        // Disconnecting drops the configured state, so that each row starts from a port that has
        // yet to be configured.
        t.DesconectarPuerto();
        t.ConfigurarControlComunicaciones(cfg);
        // The properties keep the values asked for even where the device refuses them, so these
        // checks hold although errors are being collected.
        EXPECT_EQ(serie.Parity(), c.p) << c.paridad;
        EXPECT_EQ(serie.StopBits(), c.s);
        EXPECT_EQ(serie.DataBits(), c.b);
        EXPECT_EQ(serie.Baudrate(), 19200);
    }
    // The pseudo-terminal refuses even parity and seven bits; the port stays open.
    EXPECT_TRUE(errores.contains("Invalid argument"));
    EXPECT_TRUE(t.ControlComunicacionesConfigurado());
    EXPECT_TRUE(t.DesconectarPuerto());
    EXPECT_FALSE(t.ControlComunicacionesConfigurado());
}

TEST_F(TerminalPtyTest, AMissingDeviceWarnsAndTheNextOperationConfiguresOnceItExists)
{
    dispositivo.m_device = par.programEnd() + "-todavia-no";
    ConfiguracionTerminales c = porDefecto();
    c.Puerto = "3";
    // With no port the read gives an empty text, the same as a silent terminal, while the clock
    // answers false.
    EXPECT_EQ(t.LeerMarcaje(c, 1), "");
    EXPECT_FALSE(t.PonerEnHora(c, TDateTime(0.5)));
    // Each operation tried to configure the port, and warned.
    EXPECT_EQ(avisos(), QStringList(2, "A: ¡Ha ocurrido un error en la comunicación por el puerto 3"))
        << avisos().join("\n").toStdString();
    EXPECT_FALSE(t.ControlComunicacionesConfigurado());
    // No reset is needed: a failed configuration is not remembered, so the next operation tries
    // again and has its wait of 1000.
    dispositivo.m_device = par.programEnd();
    espera.esperas.clear();
    EXPECT_TRUE(t.PonerEnHora(c, TDateTime(0.5)));
    EXPECT_EQ(espera.esperas, QList<int>{1000});
    // Three framing bytes come before the text, which is why it is taken from position 3; half a
    // day is noon, hence 1200.
    EXPECT_EQ(par.receiveExactly(9, 5000).mid(3, 5), "H1200");
}

// A write that fails (time-out) makes the clock and the date answer false.
TEST(TerminalFake, AFailedWriteAnswersFalse)
{
    serial::FakePortFactory fabrica;
    // The device names are not replaced in this test, so the list must hold the name that the
    // default port setting leads to.
    fabrica.devices = {"/dev/ttyS0"};
    ScopedSeam<serial::PortFactory> f(fabrica);
    struct Nada : EsperaTerminales {
        void Esperar(int) override {}
    } nada;
    ScopedSeam<EsperaTerminales> e(nada);
    ScriptedInteraction guion;
    ScopedInteraction g(guion);
    TSerial serie;
    serie.NotifyErrors = neNone;
    TTerminalesPresencia t(serie);
    // The first call has to succeed, because it configures the port and so creates the fake on
    // which the error is then planted.
    EXPECT_TRUE(t.PonerEnHora(porDefecto(), TDateTime(0.5)));
    fabrica.last()->writeError = serial::errorOf(ETIMEDOUT);
    // Both protocols are tried, the clock with one and the date with the other, and the component
    // keeps the code of the failed write.
    EXPECT_FALSE(t.PonerEnHora(porDefecto(), TDateTime(0.5)));
    EXPECT_FALSE(t.PonerEnFecha(dorlet(), TDateTime(46000.5)));
    EXPECT_EQ(serie.ErrorCode(), ETIMEDOUT);
}

}  // namespace
