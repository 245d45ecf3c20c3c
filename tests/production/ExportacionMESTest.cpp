// The export of an order to the MES through the SaveData service, against a
// service on 127.0.0.1 that records each request and answers as told, on
// both backends; and the generic REST call.
#include "tests/production/PostingFixture.h"
#include "tests/production/VigilanciaSentencias.h"

#include "genew/datamodule/SentenciasSQL.h"
#include "genew/records/GruposAnalisis.h"
#include "platform/soap/XmlNode.h"
#include "production/SerCAPTOR.h"
#include "production/TMDServiciosWeb.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QXmlStreamReader>
#include <functional>

namespace {

using namespace productiontest;

// One request as the service received it.
struct Peticion {
    QByteArray metodo, ruta;
    // A header sent twice keeps its last value, since insert replaces the entry.
    QMap<QByteArray, QByteArray> cabeceras;  // names in lower case
    QByteArray cuerpo;
    bool tieneCabecera(const QByteArray& n) const { return cabeceras.contains(n); }
};
// An aggregate with defaults, so an answer can be written as {500, body} and keep the XML type
// that the SOAP client expects; the REST tests give a JSON type as third value.
struct Respuesta {
    int estado = 200;
    QByteArray cuerpo;
    QByteArray tipo = "text/xml; charset=utf-8";
};

// Records every request and answers each with what `responder` says.
class ServicioGuionado : public QObject {
public:
    ServicioGuionado()
    {
        connect(&m_servidor, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied until
            // it returns null.
            while (QTcpSocket* s = m_servidor.nextPendingConnection()) {
                // The socket belongs to the server at first; from here this object owns it, until
                // its disconnection schedules its deletion.
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { leer(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        // Port 0 lets the system choose a free one, so test runs do not collide. url reads the
        // chosen port and so is valid only after this call.
        m_servidor.listen(QHostAddress::LocalHost, 0);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/SaveData.asmx").arg(m_servidor.serverPort()); }

    // The default accepts a request with status 200 and an empty body. It is called after the
    // request joins peticiones, so a responder can use the size of that list as the number of the
    // current request, counted from 1.
    std::function<Respuesta(const Peticion&)> responder = [](const Peticion&) { return Respuesta{}; };
    QList<Peticion> peticiones;

private:
    // Runs at each arrival of data, which may be just a piece of a request. It returns without
    // answering until headers and body are complete, and the pieces wait in the socket's buffer.
    void leer(QTcpSocket* s)
    {
        QByteArray& buf = m_buffers[s];
        buf += s->readAll();
        // The blank line that closes the headers is these four bytes, hence the + 4 wherever the
        // body's start is worked out.
        const qsizetype fin = buf.indexOf("\r\n\r\n");
        if (fin < 0)
            return;
        Peticion p;
        // Splitting at the line feed leaves a carriage return at the end of the lines, which the
        // trimmed calls below remove.
        const QList<QByteArray> lineas = buf.left(fin).split('\n');
        // "POST /SaveData.asmx HTTP/1.1" gives the method and the path. value returns an empty
        // text for a missing part, where an index would fail.
        const QList<QByteArray> primera = lineas.value(0).trimmed().split(' ');
        p.metodo = primera.value(0);
        p.ruta = primera.value(1);
        for (qsizetype i = 1; i < lineas.size(); ++i) {
            const qsizetype dos = lineas[i].indexOf(':');
            if (dos > 0)
                p.cabeceras.insert(lineas[i].left(dos).trimmed().toLower(), lineas[i].mid(dos + 1).trimmed());
        }
        // Without a Content-Length the body counts as empty, as for a GET, and the request is
        // complete once its headers are.
        const qsizetype largo = p.cabeceras.value("content-length", "0").toLongLong();
        // With the blank line at byte 200 and a length of 50, the request is complete at 254
        // bytes.
        if (buf.size() < fin + 4 + largo)
            return;
        p.cuerpo = buf.mid(fin + 4, largo);
        // The buffer is keyed by the socket's address, which a later socket may be given; emptied,
        // it does not mix the two requests.
        buf.clear();
        // Must come before the responder is called, since the fault test tells by the size of this
        // list which request it is answering.
        peticiones << p;
        const Respuesta r = responder(p);
        s->write("HTTP/1.1 " + QByteArray::number(r.estado) + " X\r\nContent-Type: " + r.tipo +
                 "\r\nContent-Length: " + QByteArray::number(r.cuerpo.size()) + "\r\nConnection: close\r\n\r\n" +
                 r.cuerpo);
        // One request for each connection, as the Connection header announces. The pending bytes
        // are still written before the socket closes.
        s->disconnectFromHost();
    }
    QTcpServer m_servidor;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// Puts the text inside the envelope as it is, so callers must escape what is not markup. The
// result is encoded as UTF-8 to agree with both the XML declaration and the default content type.
QByteArray Sobre(const QString& cuerpo)
{
    return ("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
            "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>" +
            cuerpo + "</soap:Body></soap:Envelope>")
        .toUtf8();
}
// An answer with status 200 whose result is the given text. That is a reply at the HTTP level
// only: the same helper carries refusals, because the text decides whether the row was accepted.
Respuesta Acepta(const QString& texto)
{
    // Escaping lets answers with quotes, & or < arrive as text. The entities it writes are ones
    // that XML itself defines.
    QString t = texto.toHtmlEscaped();
    return {200, Sobre("<SaveTableRowResponse xmlns=\"http://tempuri.org/\"><SaveTableRowResult>" + t +
                       "</SaveTableRowResult></SaveTableRowResponse>")};
}
// The other kind of failure: a SOAP fault, which goes with status 500, in contrast to a refusal
// sent as a normal result.
Respuesta Fallo()
{
    return {500, Sobre("<soap:Fault><faultcode>soap:Server</faultcode><faultstring>Tabla desconocida</faultstring>"
                       "</soap:Fault>")};
}

// A request of SaveTableRow read back: its element, children and columns.
struct FilaSoap {
    QString elemento, espacio;
    QStringList hijos;  // the request element's children, in order
    QString usuario, empresa, tabla;
    QStringList columnas;  // "name=value", in order
};
// Reads by depth: the envelope is level 1, the body 2, the request element 3 and its children 4.
// nivel must therefore match the open elements at each step, or the children would be missed.
FilaSoap LeerFila(const QByteArray& cuerpo)
{
    FilaSoap f;
    QXmlStreamReader x(cuerpo);
    int nivel = 0, nivelPeticion = -1;
    QString columna;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            ++nivel;
            const QString n = x.name().toString();
            if (nivelPeticion < 0 && nivel == 3) {
                nivelPeticion = nivel;
                f.elemento = n;
                f.espacio = x.namespaceUri().toString();
            } else if (nivelPeticion > 0 && nivel == nivelPeticion + 1) {
                f.hijos << n;
                // readElementText also consumes the closing tag, so the end branch below does not
                // see it and the level is lowered by hand here.
                if (n == "user")
                    f.usuario = x.readElementText(), --nivel;
                else if (n == "company")
                    f.empresa = x.readElementText(), --nivel;
                else if (n == "tableName")
                    f.tabla = x.readElementText(), --nivel;
            } else if (n == "name") {
                // The name waits here with its "=" until the value of the same column arrives and
                // completes the pair.
                columna = x.readElementText() + "=";
                --nivel;
            } else if (n == "value") {
                f.columnas << columna + x.readElementText();
                columna.clear();
                --nivel;
            }
        } else if (x.isEndElement()) {
            // The waiting name is emptied when a value is read, so it is still set here only for a
            // column with no value element. Such a column is listed as "name=" and not lost.
            if (x.name() == QLatin1String("Column") && !columna.isEmpty())
                f.columnas << columna;
            --nivel;
        }
    }
    return f;
}

class MesExportTest : public PostingTest {
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that method alone, so it has to
        // be checked before touching a database that may not be ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The export leaves its recorded SOAP exchange in this instance, where the log switch test
        // reads it.
        servicios = std::make_unique<TMDServiciosWeb>();
        articulo("P", ", Descripcion", ", 'Pieza P'");
        run("INSERT INTO ORDEN (Numero, CodigoArticulo, Cantidad, Descripcion) VALUES (100, 'P', 10, 'Orden cien')");
        run("INSERT INTO CORDEN (NumeroOrden, CodigoArticulo, Linea, CodigoComponente, Descripcion) VALUES "
            "(100, 'P', 1, 'S1', 'Tornillo')");
        run("INSERT INTO CORDEN (NumeroOrden, CodigoArticulo, Linea, CodigoComponente, Descripcion) VALUES "
            "(100, 'P', 2, 'S2', 'Tuerca')");
        // The last number is TiempoEjecucionPrev, from which the phase's duration is worked out: 7
        // gives 3600 / 7 = 514, and the 0 of the next operation gives 0.
        operacion(10, "P", 10, ", Descripcion, TiempoEjecucionPrev", ", 'Cortar', 7");
        operacion(20, "P", 20, ", Descripcion, TiempoEjecucionPrev", ", 'Soldar', 0");
        operacion(30, "P", 30, ", Descripcion, TiempoEjecucionPrev", ", 'Pintar', 2");
        // Moves one operation to a centre that has no group, while the group below is given to CP;
        // phase 20 must then go out with an empty workplaceGroup.
        run("UPDATE OORDEN SET CodigoProceso = 'CQ' WHERE NumeroSecuencia = 20");
        // The category is asked of the code and not written out, so G1 belongs to the default
        // category whatever its text is.
        const QString categoria = gruposanalisis::CategoriaGrupoPorDefecto("Proceso");
        run("INSERT INTO GRANALIS (Codigo, CategoriaGrupo) VALUES ('G1', '" + categoria + "')");
        run("INSERT INTO GRANTAB (NombreTabla, ClaveTabla, GrupoAnalisis) VALUES ('PROCESO', 'CP', 'G1')");
        configurar();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the web services go before the base fixture they
        // were created on.
        servicios.reset();
        PostingTest::TearDown();
    }
    // Replaces the settings row with one that points to this test's service. extra is one more
    // "key=value" line and goes into the SQL literal as it is, so it must not hold quotes.
    void configurar(const QString& extra = QString())
    {
        run("DELETE FROM PARAPROD");
        run("INSERT INTO PARAPROD (IdRegistro, CfgMES) VALUES (1, 'Url=" + servicio.url() +
            "\r\nCompany=EMP1\r\nUsuario=mes\r\n" + extra + "')");
        // The open dataset still has the row read earlier; it is reopened so that the export sees
        // the new settings.
        prod->Parametros->Close();
        prod->Parametros->Open();
    }
    // One text for each row, such as "1|Articulo|P|Correcta|". Rows are split at line breaks, so
    // an answer that holds a CR LF could not be read back this way.
    QStringList log()
    {
        const QString t = sql("SELECT Id, TipoRegistro, IdRegistro, Situacion, Respuesta FROM LOGMES ORDER BY Id");
        return t.isEmpty() ? QStringList() : t.split("\r\n", Qt::SkipEmptyParts);
    }
    // The tables in the order in which the service received them, read from the bodies and not
    // from the log.
    QStringList tablas()
    {
        QStringList t;
        for (const Peticion& p : servicio.peticiones)
            t << LeerFila(p.cuerpo).tabla;
        return t;
    }

    ServicioGuionado servicio;
    std::unique_ptr<TMDServiciosWeb> servicios;
};

TEST_P(MesExportTest, AnOrderSendsItsReferencesOrderAndPhasesInOrderAndLogsEachRow)
{
    servicio.responder = [](const Peticion&) { return Acepta("ok"); };
    Registro registro;
    EXPECT_EQ(prod->ExportarOrdenMES(100), "");
    // Three references (the article P and the components S1 and S2), one order and three phases.
    ASSERT_EQ(servicio.peticiones.size(), 7);
    for (const char* st :
         {"SELECT O.Descripcion, O.CodigoArticulo, A.Descripcion, O.Cantidad FROM ORDEN O JOIN ARTICULO A ON "
          "O.CodigoArticulo = A.Codigo WHERE Numero = 100",
          "SELECT CodigoComponente, Descripcion FROM CORDEN WHERE NumeroOrden = 100",
          "SELECT Descripcion, TiempoEjecucionPrev, CodigoProceso, NumeroSecuencia FROM OORDEN WHERE NumeroOrden = 100"})
        // A query component's text ends with its line break.
        EXPECT_TRUE(std::any_of(registro.sentencias.begin(), registro.sentencias.end(),
                                [&](const QString& x) { return x.trimmed() == QLatin1String(st); }))
            << st;
    EXPECT_EQ(tablas(), QStringList({"ManufacturingReference", "ManufacturingReference", "ManufacturingReference",
                                     "ManufacturingOrder", "ManufacturingPhase", "ManufacturingPhase",
                                     "ManufacturingPhase"}));
    const Peticion& p0 = servicio.peticiones[0];
    EXPECT_EQ(p0.metodo, "POST");
    EXPECT_EQ(p0.ruta, "/SaveData.asmx");
    // The quotes are part of the header's value, as SOAP 1.1 writes it.
    EXPECT_EQ(p0.cabeceras.value("soapaction"), "\"http://tempuri.org/SaveTableRow\"");
    const FilaSoap f0 = LeerFila(p0.cuerpo);
    EXPECT_EQ(f0.elemento, "SaveTableRow");
    EXPECT_EQ(f0.espacio, "http://tempuri.org/");
    EXPECT_EQ(f0.hijos, QStringList({"user", "company", "tableName", "columnValues"}));
    EXPECT_EQ(f0.usuario, "mes");
    EXPECT_EQ(f0.empresa, "EMP1");
    EXPECT_EQ(f0.columnas,
              QStringList({"manufacturingReference=P", "manufacturingReferenceName=Pieza P", "recordState=OP"}));
    EXPECT_EQ(LeerFila(servicio.peticiones[2].cuerpo).columnas,
              QStringList({"manufacturingReference=S2", "manufacturingReferenceName=Tuerca", "recordState=OP"}));
    // The order's name is the description of its article, and its own description goes in a
    // separate column.
    EXPECT_EQ(LeerFila(servicio.peticiones[3].cuerpo).columnas,
              QStringList({"manufacturingOrder=100", "manufacturingOrderName=Pieza P",
                           "manufacturingOrderDescription=Orden cien", "manufacturingReference=P",
                           "standardProdDuration=0", "plannedQuantity=10", "manufacturingState=Abierta",
                           "recordState=OP"}));
    // 3600 / 7 is 514.28…: its whole part; a centre without a group of the
    // default category sends an empty group; a time of 0 a duration of 0.
    EXPECT_EQ(LeerFila(servicio.peticiones[4].cuerpo).columnas,
              QStringList({"manufacturingOrder=100", "manufacturingPhase=10", "manufacturingPhaseName=Pieza P",
                           "manufacturingPhaseDescription=Cortar", "workplaceGroup=G1", "standardProdDuration=514",
                           "standardProdRate=7", "plannedQuantity=10", "manufacturingState=Abierta",
                           "recordState=OP"}));
    // Positions 4 and 5 are the group and the duration, following the column order checked for
    // phase 10 above.
    const QStringList fase20 = LeerFila(servicio.peticiones[5].cuerpo).columnas;
    EXPECT_EQ(fase20.value(4), "workplaceGroup=");
    EXPECT_EQ(fase20.value(5), "standardProdDuration=0");

    // The phases are logged under the order's number and not their sequence, so their three rows
    // differ only in Id.
    EXPECT_EQ(log(), QStringList({"1|Articulo|P|Correcta|", "2|Articulo|S1|Correcta|", "3|Articulo|S2|Correcta|",
                                  "4|Orden|100|Correcta|", "5|Operaciones|100|Correcta|",
                                  "6|Operaciones|100|Correcta|", "7|Operaciones|100|Correcta|"}));
    // COALESCE makes null and an empty text count alike, so the check does not depend on which of
    // them is stored.
    EXPECT_EQ(uno("SELECT COUNT(*) FROM LOGMES WHERE COALESCE(Respuesta, '') = ''"), "7");
    // The log keeps the day with its time at zero, so the full text of the date can be compared.
    const QString hoy = QDate::currentDate().toString("yyyy-MM-dd");
    EXPECT_EQ(uno("SELECT COUNT(*) FROM LOGMES WHERE Fecha = '" + hoy + " 00:00:00'"), "7");
}

TEST_P(MesExportTest, OnlyOkInAnyCaseIsAcceptedAndARefusalIsLoggedAsReceived)
{
    // The whole answer is compared: "Ok" is accepted, while "OK." is a refusal because of one
    // extra character.
    struct Case {
        QString respuesta;
        bool aceptada;
    } cases[] = {
        {"ok", true},
        {"Ok", true},
        {"OK.", false},
        {"Error: la referencia 'P' \"no\" existe", false},
    };
    for (const Case& c : cases) {
        // The Ids start again from 1 in an empty log, which is what lets the check at the end of
        // the pass expect "1|Articulo|P".
        run("DELETE FROM LOGMES");
        servicio.peticiones.clear();
        servicio.responder = [&](const Peticion&) { return Acepta(c.respuesta); };
        // The seven rows get the same refusal, yet the text comes back once; an accepted export
        // returns an empty text.
        EXPECT_EQ(prod->ExportarOrdenMES(100), c.aceptada ? QString() : c.respuesta) << s(c.respuesta);
        EXPECT_EQ(servicio.peticiones.size(), 7);  // a refusal does not stop the export
        EXPECT_EQ(uno("SELECT COUNT(*) FROM LOGMES WHERE Situacion = '" +
                      QString(c.aceptada ? "Correcta" : "Incorrecta") + "'"),
                  "7");
        if (!c.aceptada) {
            EXPECT_EQ(log().value(0), "1|Articulo|P|Incorrecta|" + c.respuesta);
        }
    }
}

TEST_P(MesExportTest, TheSequenceSettingSendsOnePhaseAndOnlyAsANumber)
{
    servicio.responder = [](const Peticion&) { return Acepta("OK"); };
    // Five requests follow: three references, the order and the single phase 20. The setting
    // narrows the phases and leaves the rest as it was.
    configurar("SecuenciaAExportar=20");
    prod->ExportarOrdenMES(100);
    ASSERT_EQ(servicio.peticiones.size(), 5);
    EXPECT_EQ(LeerFila(servicio.peticiones[4].cuerpo).columnas.value(1), "manufacturingPhase=20");

    servicio.peticiones.clear();
    // A value that is not wholly a number sends no phase at all; it does not fall back to sending
    // the three of them, nor to phase 20.
    configurar("SecuenciaAExportar=20 OR 1=1");
    // Created after configurar, whose own INSERT carries the setting's text: recorded earlier,
    // that statement would make the search for "1=1" below fail.
    Registro registro;
    prod->ExportarOrdenMES(100);
    EXPECT_EQ(tablas(), QStringList({"ManufacturingReference", "ManufacturingReference", "ManufacturingReference",
                                     "ManufacturingOrder"}));
    for (const QString& st : registro.sentencias)
        EXPECT_FALSE(st.contains("1=1")) << s(st);
}

TEST_P(MesExportTest, AFaultOrAnHttpErrorStopsTheExportAtItsRowUnlogged)
{
    struct Case {
        int fallaEn;  // 1-based request that fails
        Respuesta respuesta;
    } cases[] = {
        {3, Fallo()},
        {1, {503, "Servicio no disponible", "text/plain"}},
    };
    for (const Case& c : cases) {
        run("DELETE FROM LOGMES");
        servicio.peticiones.clear();
        // The current request is already in the list, so its size is this request's number: with
        // fallaEn 3 the first two are accepted and the third fails.
        servicio.responder = [&](const Peticion&) {
            return servicio.peticiones.size() == c.fallaEn ? c.respuesta : Acepta("ok");
        };
        EXPECT_ANY_THROW(prod->ExportarOrdenMES(100));
        EXPECT_EQ(servicio.peticiones.size(), c.fallaEn);
        // The rows sent before the failure stay logged: a failure at request 3 leaves two rows,
        // one at request 1 leaves none.
        EXPECT_EQ(log().size(), c.fallaEn - 1);
    }
}

TEST_P(MesExportTest, DescriptionsAndCodesWithSeparatorsQuotesAndAccentsTravelWhole)
{
    // Each text goes into a description of the order, of its article, of a
    // component and of an operation, and into the component's code.
    const QStringList textos = {"A|B|C", "uno\r\ndos", "O'Brien \"el Rubio\"", "Ñandú áé €", "fin|\r\n'"};
    servicio.responder = [](const Peticion&) { return Acepta("OK"); };
    for (const QString& t : textos) {
        SCOPED_TRACE(s(t));
        servicio.peticiones.clear();
        // Sent as parameters because the texts hold quotes and line breaks. The digit added to
        // each description, 1 to 4, tells which table it came from, so a swapped field would not
        // match.
        bd::Ejecutar("UPDATE ORDEN SET Descripcion = ? WHERE Numero = 100", {t + "1"});
        bd::Ejecutar("UPDATE ARTICULO SET Descripcion = ? WHERE Codigo = 'P'", {t + "2"});
        // The code takes the text without a digit, and that is the value looked for in the log at
        // the end of the pass.
        bd::Ejecutar("UPDATE CORDEN SET CodigoComponente = ?, Descripcion = ? WHERE Linea = 1", {t, t + "3"});
        bd::Ejecutar("UPDATE OORDEN SET Descripcion = ? WHERE NumeroSecuencia = 10", {t + "4"});
        EXPECT_EQ(prod->ExportarOrdenMES(100), "");
        ASSERT_EQ(servicio.peticiones.size(), 7);
        // XML reads a written CR LF as LF: both sides are compared as XML
        // gives them. Rows of a table come in the database's order.
        auto xml = [](QString v) { return v.replace("\r\n", "\n"); };
        // Columns are joined with "#", a character that none of the texts holds, so one column
        // cannot pass for two.
        QStringList filas;
        for (const Peticion& p : servicio.peticiones)
            filas << xml(LeerFila(p.cuerpo).columnas.join("#"));
        auto enviada = [&](const QString& fila) { return filas.contains(xml(fila)); };
        EXPECT_TRUE(enviada("manufacturingReference=P#manufacturingReferenceName=" + t + "2#recordState=OP"))
            << s(filas.join("\n"));
        EXPECT_TRUE(enviada("manufacturingReference=" + t + "#manufacturingReferenceName=" + t + "3#recordState=OP"))
            << s(filas.join("\n"));
        EXPECT_TRUE(enviada("manufacturingOrder=100#manufacturingOrderName=" + t + "2#manufacturingOrderDescription=" +
                            t + "1#manufacturingReference=P#standardProdDuration=0#plannedQuantity=10#"
                            "manufacturingState=Abierta#recordState=OP"))
            << s(filas.join("\n"));
        EXPECT_TRUE(enviada("manufacturingOrder=100#manufacturingPhase=10#manufacturingPhaseName=" + t +
                            "2#manufacturingPhaseDescription=" + t + "4#workplaceGroup=G1#standardProdDuration=514#"
                            "standardProdRate=7#plannedQuantity=10#manufacturingState=Abierta#recordState=OP"))
            << s(filas.join("\n"));
        // The log is not emptied between passes, but the texts differ, so exactly one row, that of
        // the component, must hold this one. It is matched as stored, line breaks included.
        EXPECT_EQ(bd::Numero("SELECT COUNT(*) FROM LOGMES WHERE IdRegistro = ?", {t}), 1);
    }
    // A refusal's answer is logged as received, whatever it holds.
    run("DELETE FROM LOGMES");
    // The line break is a lone LF, since XML would turn a CR LF into LF and the answer could no
    // longer be compared as it was written.
    const QString respuesta = "Error | 'P' \"no\"\nexiste ñ";
    servicio.responder = [&](const Peticion&) { return Acepta(respuesta); };
    EXPECT_EQ(s(prod->ExportarOrdenMES(100)), s(respuesta));
    EXPECT_EQ(s(bd::Texto("SELECT Respuesta FROM LOGMES WHERE Id = 1")), s(respuesta));
}

TEST_P(MesExportTest, AnOrderThatCannotBeReadIsAFailureNotAMissingOrder)
{
    servicio.responder = [](const Peticion&) { return Acepta("OK"); };
    testsupport::ExpectStatementFailures esperadas;
    // The order is still there, but the join that reads it asks for A.Descripcion and now fails.
    // The failure must reach the caller before a request is sent or a row logged, and without the
    // notice for a missing order.
    RenombrarColumna(con(), "ARTICULO", "Descripcion", "Nombre");
    EXPECT_THROW(prod->ExportarOrdenMES(100), db::DbError);
    EXPECT_TRUE(servicio.peticiones.isEmpty());
    EXPECT_FALSE(avisado("¡No existe la Orden de Fabricación")) << s(warnings().join("\n"));
    EXPECT_TRUE(log().isEmpty());
}

TEST_P(MesExportTest, TheLogSwitchKeepsTheExchangeOfEachCall)
{
    servicio.responder = [](const Peticion&) { return Acepta("ok"); };
    configurar("LogActivado=SI");
    prod->ExportarOrdenMES(100);
    // Seven calls with two entries each, the request and then its answer. Entry 1 is therefore the
    // first answer, which is why it is searched for the result element.
    EXPECT_EQ(servicios->RegistroSOAP.size(), 14);
    // Recording is on only during the export: the flag is off again once it ends.
    EXPECT_FALSE(servicios->RegistroSOAPActivo);
    EXPECT_TRUE(servicios->RegistroSOAP.value(1).contains("SaveTableRowResult"));
}

VOSKELT_DATAMODULE_BACKENDS(MesExportTest);

// ------------------------------------------------------------------ REST
TEST(RestCallTest, MethodsBodiesAndHeadersGoAsTold)
{
    ServicioGuionado servicio;
    servicio.responder = [](const Peticion&) { return Respuesta{201, "{\"id\":7}", "application/json"}; };
    const QJsonObject cuerpo{{"nombre", QStringLiteral("Año\n1")}};
    const QJsonValue valor(cuerpo);
    // metodo is what the caller asks for and verbo what must reach the service: "DEL" becomes
    // DELETE, and "PATCH", which is not recognised, goes out as GET but still with its body.
    struct Case {
        QString metodo;
        QByteArray verbo;
        bool conCuerpo;
    } cases[] = {
        {"GET", "GET", false}, {"DEL", "DELETE", true}, {"PUT", "PUT", true},
        {"POST", "POST", true}, {"PATCH", "GET", true},
    };
    // Parent of the objects that the calls create, so that the end of the test can check that none
    // is left.
    QObject owner;
    for (const Case& c : cases) {
        servicio.peticiones.clear();
        const auto r = TMDServiciosWeb::LlamarServicioWeb(&owner, servicio.url(), "", c.metodo, &valor, "");
        ASSERT_EQ(servicio.peticiones.size(), 1) << s(c.metodo);
        const Peticion& p = servicio.peticiones[0];
        EXPECT_EQ(p.metodo, c.verbo) << s(c.metodo);
        // The accent and the line break travel as JSON escapes, so the body is plain ASCII. A
        // "GET" sends no body even though a value is passed.
        EXPECT_EQ(p.cuerpo, c.conCuerpo ? QByteArray("{\"nombre\":\"A\\u00f1o\\n1\"}") : QByteArray())
            << s(c.metodo);
        EXPECT_EQ(p.cabeceras.value("accept"), "*/*");
        EXPECT_EQ(p.cabeceras.value("content-type"), "application/json");
        EXPECT_EQ(p.cabeceras.value("cache-control"), "no-cache");
        // Both credentials were passed empty, and then their headers are left out instead of being
        // sent without a value.
        EXPECT_FALSE(p.tieneCabecera("token"));
        EXPECT_FALSE(p.tieneCabecera("authorization"));
        EXPECT_EQ(r->StatusCode, 201);
        EXPECT_EQ(r->StringContent, "{\"id\":7}");
        // An answer that is a JSON object fills JSONContent and leaves the array empty; the array
        // "[1,2]" further down fills JSONContentArray with two elements.
        EXPECT_EQ(r->JSONContent.value("id").toInt(), 7);
        EXPECT_TRUE(r->JSONContentArray.isEmpty());
    }
    servicio.peticiones.clear();
    servicio.responder = [](const Peticion&) { return Respuesta{404, "[1,2]", "application/json"}; };
    // Here the credentials are given: "abc" goes out as a Bearer authorization and "t1" in the
    // token header. A null value means an empty body.
    const auto r = TMDServiciosWeb::LlamarServicioWebPOST(&owner, servicio.url(), "abc", nullptr, "t1");
    ASSERT_EQ(servicio.peticiones.size(), 1);
    EXPECT_EQ(servicio.peticiones[0].metodo, "POST");
    EXPECT_EQ(servicio.peticiones[0].cabeceras.value("token"), "t1");
    EXPECT_EQ(servicio.peticiones[0].cabeceras.value("authorization"), "Bearer abc");
    EXPECT_TRUE(servicio.peticiones[0].cuerpo.isEmpty());
    // An error status is not a failure of the call: it is returned with its content read as for a
    // success.
    EXPECT_EQ(r->StatusCode, 404);
    EXPECT_EQ(r->JSONContentArray.size(), 2);
    EXPECT_TRUE(owner.children().isEmpty());  // the call's objects are gone
}

TEST(RestCallTest, ADeadServiceAnswersMinusOneWithTheReason)
{
    QTcpServer cerrado;
    cerrado.listen(QHostAddress::LocalHost, 0);
    const quint16 puerto = cerrado.serverPort();
    // Opened and closed just to learn a port that was free, so that nothing is expected to be
    // listening there when the call is made.
    cerrado.close();
    const auto r = TMDServiciosWeb::LlamarServicioWeb(
        nullptr, QStringLiteral("http://127.0.0.1:%1/x").arg(puerto), "", "GET", nullptr, "");
    // No answer means no HTTP status, so -1 marks the failure and MsgError carries its reason; the
    // call does not throw.
    EXPECT_EQ(r->StatusCode, -1);
    EXPECT_FALSE(r->MsgError.isEmpty());
}

}  // namespace
