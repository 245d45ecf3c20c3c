#pragma once
// The serial-port component of the clock terminals: one port 1..9, character
// and text reads and writes with fixed time-outs, queue purges, a line break,
// RTS/DTR, and the port's events raised on the main thread (in message mode
// it assembles messages between a start and an end character).
//
// Port n is the device the installation names (INI file, section
// [Presencia], key "DispositivoPuerto<n>"), by default the system's serial
// port /dev/ttyS<n-1>. The port itself comes from serial::PortFactory.
#include "platform/core/Seam.h"
#include "platform/serial/SerialPort.h"

#include <QByteArray>
#include <QObject>
#include <functional>
#include <memory>

enum eParity { paNone, PaOdd, paEven, paMark, paSpace };
enum eDataBits { d7bit, d8bit };
enum eStopBits { st1bit, st2bit };
enum eFlowControl { fcNone, fcRTS_CTS, fcDTR_DSR, fcXON_XOF };
enum eOpModes { rxNormal, rxMessage };
enum eMsgState { msNone, msStarted, msEnded, msDone };
enum eNotifyErr { neDialog, neEvent, neNone };
enum eModemInSignal { msCTS, msDSR, msRLSD };
enum eModemOutSignal { msRTS, msDTR };

// The device of port n.
class DispositivosSerie {
public:
    virtual ~DispositivosSerie() = default;
    virtual QString Dispositivo(int Puerto);
};

// The message assembly of message mode, byte by byte: answers true when the
// byte completed a message (then in Mensaje).
class TEnsambladorMensajes {
public:
    char Inicio = 2, Final = 3;
    quint16 Agregar = 0;
    bool Recibir(char c);
    QByteArray Mensaje;
    eMsgState Estado = msNone;

private:
    quint16 m_quedan = 0;
};

class TSerial : public QObject, private serial::PortEvents {
    Q_OBJECT
public:
    explicit TSerial(QObject* aOwner = nullptr);
    ~TSerial() override;

    static constexpr int RatesValidos[] = {110,   300,   600,   1200,   2400,   4800,   9600,  14400,
                                           19200, 38400, 56000, 57600, 115200, 128000, 256000};
    static bool BaudrateValido(int Rate);
    // The longest wait of WriteString for Longitud bytes at Rate, ms.
    static int EsperaEscritura(int Rate, int Longitud);
    // The settings block of the current properties.
    serial::Settings BloqueAjustes() const;

    int Port() const { return m_port; }
    void SetPort(int Value);
    int Baudrate() const { return m_baud; }
    void SetBaudrate(int Value);
    eParity Parity() const { return m_parity; }
    void SetParity(eParity Value);
    eDataBits DataBits() const { return m_dataBits; }
    void SetDataBits(eDataBits Value);
    eStopBits StopBits() const { return m_stopBits; }
    void SetStopBits(eStopBits Value);
    quint16 RxQueueSize() const { return m_rxQueue; }
    void SetRxQueueSize(quint16 Value);
    quint16 TxQueueSize() const { return m_txQueue; }
    void SetTxQueueSize(quint16 Value);
    eFlowControl FlowMode() const { return m_flow; }
    void SetFlowMode(eFlowControl Value);
    bool CheckParity() const { return m_checkParity; }
    void SetCheckParity(bool Value);
    int RxWaiting();
    int TxWaiting();
    int ErrorCode() const { return m_errorCode; }
    QString ErrorText() const { return m_errorText; }
    bool Active() const { return m_open; }
    void SetActive(bool Value);

    eOpModes RxEventMode = rxNormal;
    char MessageStartChar = 2;
    char MessageEndChar = 3;
    quint16 MessageAppendCount = 0;
    eNotifyErr NotifyErrors = neDialog;

    std::function<void(QObject*)> OnRxData, OnTxEmpty, OnError, OnBreak, OnRing;
    std::function<void(QObject*, const QByteArray& RxMessage)> OnMessage;
    std::function<void(QObject*, eModemInSignal Signal, bool SignalState)> OnSignalChange;
    std::function<void()> OnWriteCompleted;  // declared; nothing raises it

    bool CTSSignalState = false, DSRSignalState = false, RLSDSignalState = false;

    void WriteChar(char c);
    // True when the bytes left within the time-out (a failure went to the error path).
    bool WriteString(const QByteArray& s);
    int ReadChar(char& c);
    int ReadString(QByteArray& s);
    void ZapTxQueue();
    void ZapRxQueue();
    void Break(int time);
    void SetSignal(eModemOutSignal signal, bool state);

    serial::Port& Puerto() { return *m_device; }

private:
    void portEvents(unsigned mask) override;
    void HandleError(const serial::Error& e);
    void ActivatePort(bool abrir);
    void Reabrir();
    void ApplySettings();
    void ActualizarEventos();

    std::unique_ptr<serial::Port> m_device;
    int m_port = 1, m_baud = 9600;
    eParity m_parity = paNone;
    eDataBits m_dataBits = d7bit;
    eStopBits m_stopBits = st1bit;
    quint16 m_rxQueue = 1024, m_txQueue = 1024;
    eFlowControl m_flow = fcNone;
    bool m_checkParity = true;
    bool m_open = false;
    int m_errorCode = 0;
    QString m_errorText;
    TEnsambladorMensajes m_ensamblador;
};
