// The serial component: settings, write time-outs, reads, message assembly,
// events, closing and errors on a scripted port; then the same component on a
// pseudo-terminal pair made by socat.
#include "attendance/TSerial.h"
#include "platform/core/Interaction.h"
#include "platform/serial/FakeSerialPort.h"
#include "tests/attendance/PtyPair.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

using namespace attendancetest;
using serial::FakeSerialPort;

// Takes numbers so that control characters, zero and values above 127 can be written plainly; a
// string literal passed as a C string would end at the first zero.
QByteArray bytes(std::initializer_list<int> b)
{
    QByteArray out;
    for (int c : b)
        out += char(c);
    return out;
}

// Delivers what the port has queued for the main thread, without waiting for anything new. The
// repeated passes also pick up events that a handler posts while it runs.
void procesar()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Each replacement is declared before the seam that refers to it, so it is built earlier and
// destroyed later. The TSerial lives in the test body and is gone before any of them.
class SerialFakeTest : public ::testing::Test {
protected:
    SerialFakeTest() : fabrica(), seamFabrica(fabrica), dispositivo("/dev/ttyTEST"), seamDispositivo(dispositivo), guion(), seamGuion(guion)
    {
        // The scripted factory opens the names in this list; a test asks for another name to get a
        // missing device.
        fabrica.devices = {"/dev/ttyTEST"};
    }
    // Gives the port the factory made last, whichever TSerial is passed, so a test should keep to
    // one component. Call it after the component has been activated.
    FakeSerialPort& puerto(TSerial&) { return *fabrica.last(); }

    serial::FakePortFactory fabrica;
    ScopedSeam<serial::PortFactory> seamFabrica;
    PuertoDePrueba dispositivo;
    ScopedSeam<DispositivosSerie> seamDispositivo;
    ScriptedInteraction guion;
    ScopedInteraction seamGuion;
};

TEST_F(SerialFakeTest, AnInvalidRateIsRefusedWithItsDialogAndAValidOneReopensTheOpenPort)
{
    TSerial s;
    s.SetActive(true);
    ASSERT_TRUE(s.Active());
    // The refused rate opens a dialog, so its answer has to be scripted before the setter runs.
    guion.answer("M", "");
    s.SetBaudrate(9601);
    EXPECT_EQ(s.Baudrate(), 9600);
    ASSERT_EQ(guion.messages.size(), 1u);
    EXPECT_EQ(guion.messages[0].text, "Baudrate is not valid");
    s.SetBaudrate(115200);
    EXPECT_EQ(s.Baudrate(), 115200);
    FakeSerialPort& p = puerto(s);
    EXPECT_EQ(p.applied.back().baudRate, 115200);
    // The new rate closes and opens the port again on the same fake object, which is why its
    // record holds one close and two opens, and why p stays usable.
    EXPECT_EQ(p.calls.count("close"), 1);
    EXPECT_EQ(p.calls.count("open /dev/ttyTEST"), 2);
    for (int rate : TSerial::RatesValidos)
        EXPECT_TRUE(TSerial::BaudrateValido(rate)) << rate;
    // A queue size reopens even when equal.
    s.SetRxQueueSize(1024);
    EXPECT_EQ(p.calls.count("close"), 2);
}

TEST_F(SerialFakeTest, TheSettingsBlockFollowsTheProperties)
{
    TSerial s;
    serial::Settings b = s.BloqueAjustes();
    // Both flow limits are a third of the receive queue in whole numbers: 1024 / 3 gives 341, and
    // the size of 100 set below gives 33.
    EXPECT_EQ(b.xonLimit, 341);
    EXPECT_EQ(b.xoffLimit, 341);
    EXPECT_EQ(b.dataBits, 7);
    EXPECT_EQ(b.parity, serial::Parity::None);
    EXPECT_EQ(b.stopBits, 1);
    EXPECT_TRUE(b.checkParity);
    EXPECT_EQ(b.xonChar, 17);
    EXPECT_EQ(b.xoffChar, 19);
    EXPECT_EQ(b.errorChar, '?');
    // These setters run while the port is closed. They change the block at once, but the port
    // receives it on opening, as the comparison with the last applied settings shows.
    s.SetRxQueueSize(100);
    s.SetParity(paEven);
    s.SetDataBits(d8bit);
    s.SetStopBits(st2bit);
    s.SetFlowMode(fcXON_XOF);
    b = s.BloqueAjustes();
    EXPECT_EQ(b.xonLimit, 33);
    EXPECT_EQ(b.parity, serial::Parity::Even);
    EXPECT_EQ(b.dataBits, 8);
    EXPECT_EQ(b.stopBits, 2);
    EXPECT_EQ(b.flow, serial::FlowControl::XonXoff);
    s.SetActive(true);
    EXPECT_EQ(puerto(s).applied.back(), b);
    // The first recorded call is the opening itself and is skipped; DTR and RTS are then raised in
    // that order.
    EXPECT_EQ(puerto(s).calls.mid(1), QStringList({"dtr 1", "rts 1"}));
}

TEST_F(SerialFakeTest, WritesWaitByTheirLengthAndRate)
{
    // The wait, in milliseconds, grows with the length and shrinks with the rate, yet ten
    // characters at 9600 and a thousand at 115200 both get 500, so a short write is not cut off
    // too early.
    struct Case {
        int rate, length, espera;
    } casos[] = {{9600, 1000, 2000}, {9600, 10, 500}, {115200, 1000, 500}, {1200, 100, 1600}};
    for (const Case& c : casos)
        EXPECT_EQ(TSerial::EsperaEscritura(c.rate, c.length), c.espera) << c.rate << " " << c.length;
    TSerial s;
    s.SetActive(true);
    s.WriteString(QByteArray(1000, 'x'));
    s.WriteChar('y');
    ASSERT_EQ(puerto(s).writes.size(), 2u);
    EXPECT_EQ(puerto(s).writes[0].timeoutMs, 2000);
    // A single character does not go by that table: WriteChar allows 1000, more than the 500 given
    // to ten characters.
    EXPECT_EQ(puerto(s).writes[1].timeoutMs, 1000);
    EXPECT_EQ(puerto(s).writes[1].bytes, "y");
}

TEST_F(SerialFakeTest, ReadStringTakesWhatIsWaitingUpToTheQueueSizePlusOne)
{
    TSerial s;
    s.SetActive(true);
    FakeSerialPort& p = puerto(s);
    QByteArray r = "x";
    // With nothing waiting the old content of r is still cleared, and the port is asked once.
    EXPECT_EQ(s.ReadString(r), 0);
    EXPECT_TRUE(r.isEmpty());
    EXPECT_EQ(p.reads, 1);
    p.rx = QByteArray(3000, 'a');
    // The queue size is 1024, so one call takes at most 1025 bytes and leaves 1975 of the 3000. A
    // caller that wants everything has to call again.
    EXPECT_EQ(s.ReadString(r), 1025);
    EXPECT_EQ(s.RxWaiting(), 3000 - 1025);
    char c = 0;
    EXPECT_EQ(s.ReadChar(c), 1);
    EXPECT_EQ(c, 'a');
    s.SetActive(false);
    // Bytes are still in the fake's buffer, but a closed component reports none.
    EXPECT_EQ(s.RxWaiting(), 0);
}

TEST(SerialMessages, AssemblyKeepsStartEndAndAppendedCharacters)
{
    // Byte 2 starts a message, 3 ends it, and agregar tells how many further bytes belong to it.
    // Bytes outside a message are dropped, and a second start throws away what was begun. In the
    // last row the 2 after the end is one of the two appended bytes, so it is kept as data and
    // starts nothing.
    struct Case {
        const char* name;
        QByteArray input;
        quint16 agregar;
        QList<QByteArray> mensajes;
    } casos[] = {
        {"one message", bytes({1, 2, 65, 3, 7, 9}), 1, {bytes({2, 65, 3, 7})}},
        {"end without start", bytes({3, 65, 2, 66, 3}), 0, {bytes({2, 66, 3})}},
        {"second start restarts", bytes({2, 65, 2, 66, 3}), 0, {bytes({2, 66, 3})}},
        {"two messages", bytes({2, 65, 3, 2, 66, 3}), 0, {bytes({2, 65, 3}), bytes({2, 66, 3})}},
        {"start inside the appended", bytes({2, 65, 3, 2, 9}), 2, {bytes({2, 65, 3, 2, 9})}},
    };
    for (const Case& c : casos) {
        // A new assembler per row, so that a half-built message cannot leak into the next one.
        // Recibir answers true on the byte that completes a message, and Mensaje is copied right
        // then, before later bytes can replace it.
        TEnsambladorMensajes e;
        e.Agregar = c.agregar;
        QList<QByteArray> salida;
        for (char b : c.input)
            if (e.Recibir(b))
                salida << e.Mensaje;
        EXPECT_EQ(salida, c.mensajes) << c.name;
    }
}

TEST_F(SerialFakeTest, MessageModeDeliversOnTheMainThreadOnceAndEventsComeInOrder)
{
    TSerial s;
    s.RxEventMode = rxMessage;
    s.MessageAppendCount = 1;
    QList<QByteArray> mensajes;
    QStringList orden;
    s.OnMessage = [&](QObject*, const QByteArray& m) { mensajes << m; orden << "message"; };
    s.OnSignalChange = [&](QObject*, eModemInSignal sig, bool on) { orden << QString("signal %1 %2").arg(sig).arg(on); };
    s.OnTxEmpty = [&](QObject*) { orden << "txempty"; };
    s.OnBreak = [&](QObject*) { orden << "break"; };
    s.OnRing = [&](QObject*) { orden << "ring"; };
    s.SetActive(true);
    FakeSerialPort& p = puerto(s);
    // The lines are set before the events are raised, because the handlers get the state of the
    // line and not just the news of a change. With DSR alone up, signal 1 reports 1 while 0 and 2
    // report 0.
    p.lines = serial::LineDsr;
    p.rx = bytes({1, 2, 65, 3, 7, 9});
    p.raise(serial::EvRxChar | serial::EvRing | serial::EvBreak | serial::EvTxEmpty | serial::EvRlsd | serial::EvDsr | serial::EvCts);
    EXPECT_TRUE(mensajes.isEmpty()) << "nothing before the event loop runs";
    procesar();
    EXPECT_EQ(mensajes, QList<QByteArray>{bytes({2, 65, 3, 7})});
    // The order is fixed by the component and not by the order of the flags above: signals come
    // first, the received message last.
    EXPECT_EQ(orden, QStringList({"signal 0 0", "signal 1 1", "signal 2 0", "txempty", "break", "ring", "message"}));
    EXPECT_TRUE(s.DSRSignalState);
    // The stray bytes 1 and 9 around the message were read and dropped too.
    EXPECT_TRUE(p.rx.isEmpty());
}

TEST_F(SerialFakeTest, WithoutAMessageHandlerNothingIsReadAndNormalModeRaisesRxData)
{
    TSerial s;
    s.RxEventMode = rxMessage;
    s.SetActive(true);
    puerto(s).feed("abc");
    procesar();
    // In message mode the bytes stay in the port while nobody handles OnMessage, so they are not
    // lost. In normal mode OnRxData merely announces data; the handler must read it, hence four
    // bytes still waiting at the end.
    EXPECT_EQ(s.RxWaiting(), 3);
    int rx = 0;
    s.RxEventMode = rxNormal;
    s.OnRxData = [&](QObject*) { ++rx; };
    puerto(s).feed("d");
    procesar();
    EXPECT_EQ(rx, 1);
    EXPECT_EQ(s.RxWaiting(), 4);
}

TEST_F(SerialFakeTest, AnEventSeenWhileClosingIsNotDelivered)
{
    TSerial s;
    int rx = 0;
    s.OnRxData = [&](QObject*) { ++rx; };
    s.SetActive(true);
    FakeSerialPort& p = puerto(s);
    // The event is queued here, and the port is closed before the event loop runs, so delivery
    // would reach a component that is already closed.
    p.feed("a");
    QElapsedTimer t;
    t.start();
    s.SetActive(false);
    procesar();
    EXPECT_EQ(rx, 0);
    EXPECT_LT(t.elapsed(), 7500);
    // Closing empties both directions first, then drops DTR and RTS, and closes last, since the
    // lines can be set only while the port is open.
    EXPECT_EQ(p.calls.mid(p.calls.size() - 5),
              QStringList({"purge out", "purge in", "dtr 0", "rts 0", "close"}));
}

TEST_F(SerialFakeTest, ErrorsGoByTheNotifyMode)
{
    // A missing device: the dialog with the system's text, the port stays closed.
    dispositivo.m_device = "/dev/ttyNADA";
    TSerial s;
    guion.answer("M", "");
    s.SetActive(true);
    EXPECT_FALSE(s.Active());
    EXPECT_EQ(s.ErrorCode(), ENOENT);
    ASSERT_EQ(guion.messages.size(), 1u);
    EXPECT_EQ(guion.messages[0].text, "No such file or directory");

    // Refused settings and a write time-out: the event, once each; the port stays open.
    dispositivo.m_device = "/dev/ttyTEST";
    s.NotifyErrors = neEvent;
    QList<int> codigos;
    s.OnError = [&](QObject* sender) {
        EXPECT_EQ(sender, &s);
        codigos << s.ErrorCode();
    };
    // The port object survives the failed opening and is used again by the next one, so an error
    // planted on it now takes effect in SetActive.
    fabrica.last()->applyError = serial::errorOf(EINVAL);
    s.SetActive(true);
    EXPECT_TRUE(s.Active());
    EXPECT_EQ(s.ErrorText(), "Invalid argument");
    fabrica.last()->writeError = serial::errorOf(ETIMEDOUT);
    EXPECT_FALSE(s.WriteString("abc"));
    EXPECT_EQ(codigos, QList<int>({EINVAL, ETIMEDOUT}));

    // neNone: the code is kept, nobody is told.
    s.NotifyErrors = neNone;
    s.WriteChar('x');
    // The failed WriteChar adds neither an event to the two already seen nor a dialog to the first
    // one.
    EXPECT_EQ(codigos.size(), 2);
    EXPECT_EQ(guion.messages.size(), 1u);
}

TEST_F(SerialFakeTest, ADeviceWithoutModemLinesHasNoneAndNoError)
{
    TSerial s;
    s.NotifyErrors = neEvent;
    int errores = 0;
    s.OnError = [&](QObject*) { ++errores; };
    fabrica.devices = {"/dev/ttyTEST"};
    s.SetActive(true);
    FakeSerialPort& p = puerto(s);
    p.modemLinesPresent = false;
    p.lines = serial::LineCts;
    // Lines the device does not have are skipped quietly in both directions, on and off.
    s.SetSignal(msDTR, true);
    s.SetSignal(msRTS, false);
    p.raise(serial::EvCts);
    // Starts as true so that false proves the handler ran. It may be set after the event was
    // raised because delivery waits for procesar. The fake claims CTS is up, but without modem
    // lines the state is reported as down.
    bool estado = true;
    s.OnSignalChange = [&](QObject*, eModemInSignal, bool on) { estado = on; };
    procesar();
    EXPECT_FALSE(estado);
    EXPECT_EQ(errores, 0);
}

// ---- on a pseudo-terminal pair

class SerialPtyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!par.ok())
            VOSKELT_SKIP_MISSING() << par.error().toStdString();
        // The name of the program's end is known once the pair is running, so the device starts
        // empty and is filled in here, before a test opens the port.
        dispositivo.m_device = par.programEnd();
    }
    PtyPair par;
    PuertoDePrueba dispositivo{QString()};
    ScopedSeam<DispositivosSerie> seamDispositivo{dispositivo};
    ScriptedInteraction guion;
    ScopedInteraction seamGuion{guion};
};

TEST_F(SerialPtyTest, EveryRateOpensWithEightBitsAndModemLinesAreNoError)
{
    TSerial s;
    s.NotifyErrors = neEvent;
    QStringList errores;
    s.OnError = [&](QObject*) { errores << QString("%1 %2").arg(s.Baudrate()).arg(s.ErrorText()); };
    // The component starts with seven data bits, which a pseudo-terminal refuses; eight must be
    // set before opening or the list would begin with an error.
    s.SetDataBits(d8bit);
    s.SetActive(true);
    ASSERT_TRUE(s.Active());
    for (int rate : TSerial::RatesValidos)
        s.SetBaudrate(rate);
    s.SetSignal(msDTR, false);
    s.SetSignal(msRTS, true);
    EXPECT_TRUE(errores.isEmpty()) << errores.join("\n").toStdString();
    EXPECT_TRUE(s.Active());
}

TEST_F(SerialPtyTest, SevenBitsAndEvenParityAreRefusedByThePseudoTerminal)
{
    TSerial s;
    s.NotifyErrors = neEvent;
    QStringList errores;
    s.OnError = [&](QObject*) { errores << s.ErrorText(); };
    s.SetDataBits(d8bit);
    s.SetActive(true);
    ASSERT_TRUE(errores.isEmpty());
    // Each change on the open port is applied at once. Seven bits fail, going back to eight
    // succeeds, and even parity fails, which makes two errors and not three.
    s.SetDataBits(d7bit);
    s.SetDataBits(d8bit);
    s.SetParity(paEven);
    EXPECT_EQ(errores.size(), 2);
    for (const QString& e : errores)
        EXPECT_EQ(e, "Invalid argument");
    EXPECT_TRUE(s.Active());
}

TEST_F(SerialPtyTest, AMessageArrivesOverTheLineAndWritesReachTheFarEnd)
{
    TSerial s;
    s.SetDataBits(d8bit);
    s.RxEventMode = rxMessage;
    s.MessageAppendCount = 1;
    QList<QByteArray> mensajes;
    s.OnMessage = [&](QObject*, const QByteArray& m) { mensajes << m; };
    s.SetActive(true);
    ASSERT_TRUE(s.Active());
    par.send(bytes({1, 2, 65, 3, 7, 9}));
    QElapsedTimer t;
    t.start();
    // The bytes come through another process, so their arrival has to be waited for, with five
    // seconds as the limit. The extra passes afterwards would bring out a second, unwanted
    // message.
    while (mensajes.isEmpty() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    procesar();
    EXPECT_EQ(mensajes, QList<QByteArray>{bytes({2, 65, 3, 7})});
    // Control characters and 0xFF have to cross the line unchanged, as the terminal frames contain
    // such bytes.
    EXPECT_TRUE(s.WriteString(bytes({0x1F, '0', 2, 'H', 3, 0xFF})));
    EXPECT_EQ(par.receiveExactly(6), bytes({0x1F, '0', 2, 'H', 3, 0xFF}));
}

}  // namespace
