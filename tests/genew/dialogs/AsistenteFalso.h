/*
 * Lets a TfGENECIAG go through its uploads, store and questions against a local server with
 * scripted answers. Building an AsistenteFalso points the client's static settings and the
 * program's working folder at that server and at temporary folders; destroying it resets them. It
 * must therefore exist before a window is shown and outlive that window. A test fills respuestas,
 * sends each question with Preguntar, which returns once the request is over, and checks what
 * arrived through Preguntas and Anterior.
 */
#pragma once
// A fake AI service on 127.0.0.1 for the assistant's window, with the
// installation files the window reads in a working folder of its own.
#include "genew/ai/ClienteIA.h"
#include "genew/dialogs/TfGENECIAG.h"
#include "genew/framework/AjustesArranque.h"
#include "tests/genew/ai/ServicioFalso.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The service: uploads and stores succeed; each question is answered by the
// next of the test's texts, with ids resp_1, resp_2...
class AsistenteFalso {
public:
    AsistenteFalso()
    {
        // Requests that match no branch, such as adding a file to the store, get a 200 with an
        // empty object.
        servicio.regla = [this](const PeticionRecibida& p) -> Contestacion {
            if (p.metodo == "POST" && p.ruta == "/v1/vector_stores")
                return {200, R"({"id":"vs_1"})"};
            if (p.metodo == "GET" && p.ruta.contains("/files/"))
                return {200, R"({"status":"completed"})"};
            if (p.metodo == "POST" && p.ruta == "/v1/files")
                return {200, "{\"id\":\"file-" + QByteArray::number(++subidas) + "\"}"};
            if (p.metodo == "POST" && p.ruta == "/v1/responses") {
                ++preguntas;
                // preguntas is already incremented, so the first request takes index 0; once the
                // list runs out the text is "Sin más".
                QJsonObject texto{{"type", "output_text"}, {"text", respuestas.value(preguntas - 1, "Sin más")}};
                QJsonObject msg{{"type", "message"}, {"content", QJsonArray{texto}}};
                // The tokens grow with the request number (the second reports 20 and 2), so a sum
                // shows which calls went into it.
                QJsonObject r{{"id", QStringLiteral("resp_%1").arg(preguntas)},
                              {"usage", QJsonObject{{"input_tokens", 10 * preguntas}, {"output_tokens", preguntas}}},
                              {"output", QJsonArray{msg}}};
                return {200, QJsonDocument(r).toJson(QJsonDocument::Compact)};
            }
            return {200, "{}"};
        };
        TOpenAIClient::SetDireccionBase(servicio.base());
        TOpenAIClient::SetCarpetaCaches(caches.path());
        TOpenAIClient::SetPausaIndexado(0);
        directorioAnterior = StartupSettings().DirectorioTrabajo;
        StartupSettings().DirectorioTrabajo = trabajo.path() + QLatin1Char('/');
        Escribir("askaiprompt.md", "Responde en español.");  // found whatever its case
        Escribir("IAHTMLTemplate.html", "<html><body>{{WARNING_HTML}}<main>{{BODY_HTML}}</main></body></html>");
        // Each file's content holds its own name, so a test can tell which one was uploaded.
        for (const char* f : {"Database.txt", "Forgkeys.txt", "DBFuncs.txt", "datos.csv"})
            Escribir(f, QByteArray("contenido de ") + f);
    }
    ~AsistenteFalso()
    {
        TOpenAIClient::SetDireccionBase(QString());
        TOpenAIClient::SetCarpetaCaches(QString());
        // The client gets fixed values here, not those found at construction; the maximum wait is
        // included because tests change it.
        TOpenAIClient::SetPausaIndexado(500);
        TOpenAIClient::SetEsperaMaxima(0);
        StartupSettings().DirectorioTrabajo = directorioAnterior;
    }
    void Escribir(const QString& nombre, const QByteArray& contenido)
    {
        // ASSERT_TRUE needs a function that returns void, so it could not stand in the constructor
        // itself.
        QFile f(trabajo.filePath(nombre));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenido);
    }
    QList<PeticionRecibida> Preguntas() const
    {
        QList<PeticionRecibida> l;
        for (const auto& p : servicio.peticiones)
            if (p.ruta == "/v1/responses")
                l << p;
        return l;
    }
    static QString Anterior(const PeticionRecibida& p)
    {
        return QJsonDocument::fromJson(p.cuerpo).object().value("previous_response_id").toString();
    }

    ServicioFalso servicio;
    QStringList respuestas;
    int subidas = 0;
    int preguntas = 0;
    QTemporaryDir caches, trabajo;
    QString directorioAnterior;
};

inline QString Sql(const QString& sql) { return QStringLiteral("```sql\n") + sql + QStringLiteral("\n```"); }

inline void Preguntar(TfGENECIAG& w, const QString& texto)
{
    w.edPrompt->setPlainText(texto);
    w.pbEnviarClick();
    w.WaitForRequest();
}

