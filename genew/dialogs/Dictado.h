#pragma once
// Voice dictation into a text field: a first toggle marks the field and
// records the sound input into a wave-audio file of the user; the next
// toggle stops, has the recording transcribed by the AI service and appends
// the text to the marked field. F7 in any window and the assistant's
// microphone button toggle it.
#include "platform/core/Seam.h"

#include <QString>

class QWidget;

// The AI service's transcription of a recording, so that tests can stand in
// for the service. The plain one raises: the program installs the client.
class TranscriptorAudio {
public:
    virtual ~TranscriptorAudio() = default;
    // The text spoken in FileName, with the account's key and language
    // model, by the transcription Model in Language; raises on failure.
    virtual QString Transcribir(const QString& ClaveAPI, const QString& ModeloLenguaje, const QString& FileName,
                                const QString& Model, const QString& Language);
};

// The toggle. Nothing for a null control; every error is shown to the user.
void ConmutarDictado(QWidget* Control);
// True while a dictation recording runs.
bool DictadoActivo();

// Edits and memos, plain or data-aware.
bool EsControlDictable(QWidget* Control);
// The existing text, CR LF and the new one (only the non-empty one when
// either is empty), one trailing CR LF removed and the whole trimmed.
QString UnirLineasTexto(const QString& Nuevo, const QString& Existente);
// The recording's name: the temporary folder + "Audio_" + user + "_" +
// yyyymmdd_hhnnsszzz + ".wav".
QString NombreArchivoDictado(const QString& CarpetaTemporal, const QString& Usuario, const QDateTime& Momento);

// Makes F7 reach ConmutarDictado (called at start-up).
void InstalarDictado();
