#pragma once
// A scripted sound input for the tests: each recording writes the samples
// given through the wave-audio writer when it stops; starting can be made to
// fail, and so can stopping.
#include "platform/media/WavFile.h"
#include "platform/widgets/TMediaPlayer.h"

#include <QStringList>
#include <memory>

struct MicrofonoPrueba : media::AudioInputs {
    QByteArray muestras = QByteArray::fromHex("01000200");
    bool hayEntrada = true;
    QString errorInicio;     // non-empty: starting fails with it
    QString errorFin;        // non-empty: stopping fails with it
    media::PasoCaptura pasoFallo = media::PasoCaptura::Ninguno;  // the step a failure names
    QStringList archivos;    // every file a recording started on

    struct Captura : media::AudioCapture {
        MicrofonoPrueba& m;
        std::unique_ptr<media::WavFile> wav;
        explicit Captura(MicrofonoPrueba& m) : m(m) {}
        bool Iniciar(const QString& a, QString& error) override
        {
            m.archivos << a;
            if (!m.errorInicio.isEmpty()) {
                error = m.errorInicio;
                m_pasoFallido = m.pasoFallo;
                return false;
            }
            wav = std::make_unique<media::WavFile>(a);
            if (!wav->open()) {
                error = wav->errorString();
                return false;
            }
            return true;
        }
        void Pausar() override {}
        void Reanudar() override {}
        bool EnCurso() const override { return wav && wav->isOpen(); }
        bool Terminar(QString& error) override
        {
            if (wav) {
                wav->write(m.muestras);
                wav->close();
            }
            error = m.errorFin;
            if (!m.errorFin.isEmpty())
                m_pasoFallido = m.pasoFallo;
            return m.errorFin.isEmpty();
        }
    };
    bool HayEntradaAudio() override { return hayEntrada; }
    std::unique_ptr<media::AudioCapture> NuevaCaptura() override { return std::make_unique<Captura>(*this); }
};
