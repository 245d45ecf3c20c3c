/*
 * Keeps the settings of one serial port, opens and closes it, and passes its bytes and events on
 * to callbacks. The setters store a value and, if the port is open, close and reopen it so that
 * the value takes effect; on a closed port the value waits for the next opening. ActivatePort is
 * the one path for opening and closing, and it takes the device name from DispositivosSerie.
 * Failures go through HandleError, apart from those of Break. In message mode portEvents feeds the
 * received bytes to TEnsambladorMensajes, whose state lasts from one event to the next.
 */
#include "attendance/TSerial.h"

#include "genew/framework/AjustesArranque.h"
#include "platform/core/IniFile.h"
#include "platform/core/Interaction.h"

#include <QThread>
#include <algorithm>

QString DispositivosSerie::Dispositivo(int Puerto)
{
    const QString defecto = QStringLiteral("/dev/ttyS%1").arg(Puerto - 1);
    const QString ini = StartupSettings().PathArchivoINI;
    if (ini.isEmpty())
        return defecto;
    // A missing key and a value of blanks alone both end in the default device, so port 2 without
    // an entry is /dev/ttyS1.
    const QString valor = TIniFile(ini).ReadString(QStringLiteral("Presencia"),
                                                  QStringLiteral("DispositivoPuerto%1").arg(Puerto), QString());
    return valor.trimmed().isEmpty() ? defecto : valor.trimmed();
}

// With Inicio 2, Final 3 and Agregar 1, the bytes 2, A, 3, x give a four-byte message, completed
// by x. Mensaje keeps both marks and the appended bytes, and stays readable until the next start
// character.
bool TEnsambladorMensajes::Recibir(char c)
{
    // This test comes first because an appended byte may have the value of Inicio or Final and
    // must still count as data.
    if (Estado == msEnded) {
        Mensaje += c;
        if (--m_quedan == 0) {
            Estado = msDone;
            return true;
        }
        return false;
    }
    // A start character in the middle of a message drops what was gathered and begins again.
    if (c == Inicio) {
        Estado = msStarted;
        Mensaje = QByteArray(1, c);
        return false;
    }
    if (c == Final) {
        if (Estado != msStarted)
            return false;
        Mensaje += c;
        Estado = msEnded;
        if (Agregar != 0) {
            m_quedan = Agregar;
            return false;
        }
        Estado = msDone;
        return true;
    }
    if (Estado == msStarted)
        Mensaje += c;
    return false;
}

TSerial::TSerial(QObject* aOwner) : QObject(aOwner), m_device(Seam<serial::PortFactory>::get().create()) {}

TSerial::~TSerial() { ActivatePort(false); }

bool TSerial::BaudrateValido(int Rate) { return std::ranges::find(RatesValidos, Rate) != std::end(RatesValidos); }

// The division is between integers: at 9600 it gives 2 ms a byte, so 300 bytes wait up to 600 ms,
// while 100 bytes get the floor of 500. The inner max keeps a rate of 0 from dividing by zero.
int TSerial::EsperaEscritura(int Rate, int Longitud)
{
    return std::max(500, (20000 / std::max(Rate, 1)) * Longitud);
}

serial::Settings TSerial::BloqueAjustes() const
{
    serial::Settings s;
    s.baudRate = m_baud;
    s.checkParity = m_checkParity;
    s.flow = m_flow == fcRTS_CTS   ? serial::FlowControl::RtsCts
             : m_flow == fcDTR_DSR ? serial::FlowControl::DtrDsr
             : m_flow == fcXON_XOF ? serial::FlowControl::XonXoff
                                   : serial::FlowControl::None;
    s.xonLimit = s.xoffLimit = m_rxQueue / 3;
    s.dataBits = m_dataBits == d7bit ? 7 : 8;
    // The cast goes by number, so the order of eParity must stay in step with serial::Parity.
    s.parity = static_cast<serial::Parity>(m_parity);
    s.stopBits = m_stopBits == st2bit ? 2 : 1;
    s.xonChar = 17;
    s.xoffChar = 19;
    s.errorChar = '?';
    return s;
}

void TSerial::Reabrir()
{
    if (m_open) {
        ActivatePort(false);
        ActivatePort(true);
    }
}

void TSerial::SetPort(int Value)
{
    // A port outside 1..9 is ignored without a message and the current one stays.
    if (Value < 1 || Value > 9 || Value == m_port)
        return;
    m_port = Value;
    Reabrir();
}

void TSerial::SetBaudrate(int Value)
{
    if (Value == m_baud)
        return;
    // A refused rate leaves m_baud and the open port as they were; the message appears whatever
    // NotifyErrors says.
    if (!BaudrateValido(Value)) {
        Interaction().message({QStringLiteral("M"), QStringLiteral("Error"), QStringLiteral("Baudrate is not valid"), {}, {}});
        return;
    }
    m_baud = Value;
    Reabrir();
}

void TSerial::SetParity(eParity Value)
{
    if (Value != m_parity) {
        m_parity = Value;
        Reabrir();
    }
}

void TSerial::SetDataBits(eDataBits Value)
{
    if (Value != m_dataBits) {
        m_dataBits = Value;
        Reabrir();
    }
}

void TSerial::SetStopBits(eStopBits Value)
{
    if (Value != m_stopBits) {
        m_stopBits = Value;
        Reabrir();
    }
}

void TSerial::SetRxQueueSize(quint16 Value)
{
    m_rxQueue = Value;
    Reabrir();
}

void TSerial::SetTxQueueSize(quint16 Value)
{
    m_txQueue = Value;
    Reabrir();
}

void TSerial::SetFlowMode(eFlowControl Value)
{
    if (Value != m_flow) {
        m_flow = Value;
        Reabrir();
    }
}

void TSerial::SetCheckParity(bool Value)
{
    if (Value != m_checkParity) {
        m_checkParity = Value;
        Reabrir();
    }
}

// A closed port counts as empty, and the device is not asked.
int TSerial::RxWaiting() { return m_open ? m_device->bytesWaiting() : 0; }
int TSerial::TxWaiting() { return m_open ? m_device->bytesToWrite() : 0; }

void TSerial::SetActive(bool Value) { ActivatePort(Value); }

// An open port is closed first even when abrir is true, so calling this with true on an open port
// restarts it.
void TSerial::ActivatePort(bool abrir)
{
    if (m_open) {
        // Events already queued for the port are not delivered after this.
        m_device->setEvents(nullptr, 0);
        if (auto e = m_device->purgeOutput())
            HandleError(e);
        if (auto e = m_device->purgeInput())
            HandleError(e);
        if (auto e = m_device->setDtr(false))
            HandleError(e);
        if (auto e = m_device->setRts(false))
            HandleError(e);
        // Cleared before the close, so that portEvents and ApplySettings already see the port as
        // closed.
        m_open = false;
        m_device->close();
    }
    if (!abrir)
        return;
    if (auto e = m_device->open(Seam<DispositivosSerie>::get().Dispositivo(m_port))) {
        HandleError(e);
        return;
    }
    // Must come before ApplySettings, which does nothing while m_open is false. Errors from here
    // on are reported but leave the port open.
    m_open = true;
    ApplySettings();
    if (auto e = m_device->setDtr(true))
        HandleError(e);
    if (auto e = m_device->setRts(true))
        HandleError(e);
    // Events are asked for last, once the settings and both lines have been set.
    ActualizarEventos();
}

void TSerial::ApplySettings()
{
    if (!m_open)
        return;
    if (auto e = m_device->apply(BloqueAjustes()))
        HandleError(e);
}

void TSerial::ActualizarEventos()
{
    using namespace serial;
    m_device->setEvents(this, EvCts | EvDsr | EvRlsd | EvTxEmpty | EvBreak | EvRing | EvRxChar);
}

// The code and text are stored before anyone is told, because OnError receives only the component
// and has to read them from it. They stay until the next error; a success does not clear them.
void TSerial::HandleError(const serial::Error& e)
{
    m_errorCode = e.code;
    m_errorText = e.text;
    switch (NotifyErrors) {
    case neDialog:
        Interaction().message({QStringLiteral("M"), QStringLiteral("Error"), e.text, {}, {}});
        break;
    case neEvent:
        if (OnError)
            OnError(this);
        break;
    case neNone:
        break;
    }
}

void TSerial::WriteChar(char c)
{
    if (auto e = m_device->write(QByteArray(1, c), 1000))
        HandleError(e);
}

bool TSerial::WriteString(const QByteArray& s)
{
    if (auto e = m_device->write(s, EsperaEscritura(m_baud, int(s.size())))) {
        HandleError(e);
        return false;
    }
    return true;
}

// Answers 1 with the byte in c, or 0 with c untouched, both when nothing was waiting and when the
// read failed.
int TSerial::ReadChar(char& c)
{
    serial::Error e;
    const QByteArray b = m_device->read(1, &e);
    if (e) {
        HandleError(e);
        return 0;
    }
    if (b.size() == 1)
        c = b[0];
    return int(b.size());
}

// Takes what has arrived, without waiting for more, up to one byte over the receive queue size
// (1025 by default). The limit ends the loop when a device sends without pause. A failed read ends
// the text too, and the bytes read before it are kept.
int TSerial::ReadString(QByteArray& s)
{
    s.clear();
    const int limite = int(m_rxQueue) + 1;
    char c = 0;
    while (s.size() < limite && ReadChar(c) == 1)
        s += c;
    return int(s.size());
}

void TSerial::ZapTxQueue()
{
    if (auto e = m_device->purgeOutput())
        HandleError(e);
}

void TSerial::ZapRxQueue()
{
    if (auto e = m_device->purgeInput())
        HandleError(e);
}

void TSerial::Break(int time)
{
    if (m_device->setBreak(true))
        return;
    // Blocks the calling thread while the line is held. A negative time becomes 0, since the
    // unsigned cast would turn it into an enormous wait.
    QThread::msleep(static_cast<unsigned long>(std::max(time, 0)));
    m_device->setBreak(false);
}

void TSerial::SetSignal(eModemOutSignal signal, bool state)
{
    if (auto e = signal == msRTS ? m_device->setRts(state) : m_device->setDtr(state))
        HandleError(e);
}

void TSerial::portEvents(unsigned mask)
{
    using namespace serial;
    if (!m_open)
        return;
    if (mask & (EvCts | EvDsr | EvRlsd)) {
        // The lines are read once, so the three signals below are reported from the same reading.
        const unsigned lines = m_device->modemLines();
        if (mask & EvCts) {
            CTSSignalState = lines & LineCts;
            if (OnSignalChange)
                OnSignalChange(this, msCTS, CTSSignalState);
        }
        if (mask & EvDsr) {
            DSRSignalState = lines & LineDsr;
            if (OnSignalChange)
                OnSignalChange(this, msDSR, DSRSignalState);
        }
        if (mask & EvRlsd) {
            RLSDSignalState = lines & LineRlsd;
            if (OnSignalChange)
                OnSignalChange(this, msRLSD, RLSDSignalState);
        }
    }
    if ((mask & EvTxEmpty) && OnTxEmpty)
        OnTxEmpty(this);
    if ((mask & EvBreak) && OnBreak)
        OnBreak(this);
    if ((mask & EvRing) && OnRing)
        OnRing(this);
    if (mask & EvRxChar) {
        if (RxEventMode == rxNormal) {
            if (OnRxData)
                OnRxData(this);
        } else if (OnMessage) {
            // Copied at each event, so a change to the public properties counts from the next
            // bytes on, even within a message already begun.
            m_ensamblador.Inicio = MessageStartChar;
            m_ensamblador.Final = MessageEndChar;
            m_ensamblador.Agregar = MessageAppendCount;
            char c = 0;
            // A handler may close the port: nothing is read after that.
            while (m_open && ReadChar(c) == 1)
                if (m_ensamblador.Recibir(c))
                    OnMessage(this, m_ensamblador.Mensaje);
        }
    }
}
