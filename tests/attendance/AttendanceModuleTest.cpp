// The attendance data module on both backends: the terminal settings and
// lists come from PARAPRES, the port's errors become the module's warning,
// and the override hook.
#include "attendance/TMDPresencia.h"
#include "attendance/TMDPresenciaExt.h"
#include "attendance/TSerial.h"
#include "platform/serial/FakeSerialPort.h"
#include "tests/attendance/AttendanceFixture.h"
#include "tests/attendance/PtyPair.h"

#include <cerrno>

namespace {

using namespace attendancetest;

// Both seams are declared after the objects they install, so on destruction each seam is undone
// before its fake goes away.
class AttendanceModuleTest : public AttendanceTest {
protected:
    void SetUp() override
    {
        AttendanceTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be asked about here before the tables are touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        fabrica.devices = {"/dev/ttyS1"};
        tabla("PARAPRES")->Close();
    }
    serial::FakePortFactory fabrica;
    ScopedSeam<serial::PortFactory> seamFabrica{fabrica};
    struct Nada : EsperaTerminales {
        void Esperar(int ms) override { esperas << ms; }
        QList<int> esperas;
    } espera;
    ScopedSeam<EsperaTerminales> seamEspera{espera};
};

TEST_P(AttendanceModuleTest, TheTerminalsFollowTheParameters)
{
    {
        // Without its row every parameter is empty: the default protocol on port 1.
        TMDPresencia m;
        EXPECT_EQ(m.DireccionTerminal(3), QString(QChar(5)) + "3");
        EXPECT_FALSE(m.EsTerminalInactivo(1));
        EXPECT_FALSE(m.Serial1->Active()) << "the port is not opened at creation";
    }
    // Port 2 ends up on /dev/ttyS1, the one device the fake factory lists.
    run("INSERT INTO PARAPRES (IdRegistro, Puerto, Velocidad, Paridad, BitsStop, BitsDatos, TipoTerminal, TerminalesInactivos) "
        "VALUES (1, 2, 19200, 'Impar', 2, 7, 'DORLET', '1, 5,12')");
    TMDPresencia m;
    EXPECT_EQ(m.DireccionTerminal(3), "EXFC");
    EXPECT_EQ(m.CalcularLCR("H1230"), "04");
    // A frame is "01M", the text, its checksum and "FC"; for "J" the checksum part is "00".
    EXPECT_EQ(m.ComponerMensaje("J"), "01MJ00FC");
    // The items of '1, 5,12' are compared whole and without the blank before the 5, so 2 is not
    // found inside 12.
    EXPECT_TRUE(m.EsTerminalInactivo(5));
    EXPECT_TRUE(m.EsTerminalInactivo(12));
    EXPECT_FALSE(m.EsTerminalInactivo(2));
    EXPECT_TRUE(m.EsReconocimiento(QString(QChar(6))));
    // 0.5 of a day is noon, hence the "H1200" in the frame checked below. The one-second wait is
    // only recorded by the fake, not slept.
    EXPECT_TRUE(m.PonerEnHora(TDateTime(0.5)));
    EXPECT_EQ(espera.esperas, QList<int>{1000});
    serial::FakeSerialPort* p = fabrica.last();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->openedDevice, "/dev/ttyS1");
    const serial::Settings a = p->applied.back();
    EXPECT_EQ(a.baudRate, 19200);
    EXPECT_EQ(a.parity, serial::Parity::Odd);
    EXPECT_EQ(a.stopBits, 2);
    EXPECT_EQ(a.dataBits, 7);
    EXPECT_EQ(p->written(), "01MH1200" + TTerminalesPresencia::CalcularLCR(m.LeerConfiguracionTerminales(), "H1200").toLatin1() + "FC");
    // A port error: the module's warning with the system's code and text.
    p->writeError = serial::errorOf(ETIMEDOUT);
    // ETIMEDOUT is 110 on Linux, which gives the code and text expected in the warning. The answer
    // is queued first because the warning appears while PonerEnHora is still running.
    user().answer("A", "");
    EXPECT_FALSE(m.PonerEnHora(TDateTime(0.5)));
    EXPECT_TRUE(mensajes().contains("A: Ha ocurrido un error en la comunicación Serie. Código = 110; Texto = Connection timed out"));
    EXPECT_TRUE(m.DesconectarPuerto());
    EXPECT_FALSE(m.Serial1->Active());
    EXPECT_FALSE(m.ControlComunicacionesConfigurado());
}

TEST_P(AttendanceModuleTest, TheOverrideHookAsksTheOverrideModule)
{
    // m is never handed x, and creating x changes nothing by itself: the hook answers true only
    // once the method is listed.
    TMDPresencia m;
    TMDPresenciaExt x;
    EXPECT_FALSE(m.EsMetodoExtendido("TraspasarMarcajeAProduccion"));
    EXPECT_FALSE(m.TraspasarMarcajeAProduccionExtendido(1, 2, ""));
    x.MetodosExtendidos = ":TraspasarMarcajeAProduccion:";
    EXPECT_TRUE(m.EsMetodoExtendido("TraspasarMarcajeAProduccion"));
    // Names are matched whole between the colons, so a mere beginning of a listed name does not
    // count.
    EXPECT_FALSE(m.EsMetodoExtendido("Traspasar"));
    EXPECT_TRUE(m.TraspasarMarcajeAProduccionExtendido(1, 2, ""));
}

VOSKELT_DATAMODULE_BACKENDS(AttendanceModuleTest);

}  // namespace
