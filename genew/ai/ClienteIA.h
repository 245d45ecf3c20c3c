#pragma once
// The client of the AI service the assistant talks to: questions through the
// responses endpoint with file search, the account's file storage, retrieval
// stores, audio transcription, and the two small cache files that remember
// across runs which local files were uploaded and which store already holds
// the structure files. Every call blocks the caller's thread; an object is
// used by one thread at a time.
#include "platform/core/Exceptions.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

VOSKELT_EXCEPTION_CLASS(EFileNotFoundException, Exception)
// A reply value missing or of a kind that cannot be converted.
VOSKELT_EXCEPTION_CLASS(EJSONException, Exception)
// No connection, a time-out, a refused address.
VOSKELT_EXCEPTION_CLASS(ENetHTTPClientException, Exception)

// What a window needs to clear the assistant's context, so that a test can
// stand in for the service.
class ContextoIA {
public:
    virtual ~ContextoIA() = default;
    // Deletes every stored file of the account and empties the local
    // caches; raises on a listing the service refuses.
    virtual void ResetAllContext() = 0;
};

class TOpenAIClient : public ContextoIA {
public:
    TOpenAIClient(const QString& AApiKey, const QString& ALangModel);

    void LoadInstructions(const QString& FileName);
    void ClearConversationFiles();
    void AddConversationFile(const QString& FileId);
    void AddDirectInputFile(const QString& FileId);
    void SetConversationFile(const QString& FileId);
    static bool IsSupportedForRetrieval(const QString& FileName);
    static QString FileToDataURI(const QString& FileName);

    // One question; ConversationId carries the previous answer's id in and
    // this answer's id out.
    QString AskAI(const QString& Question, QString& ConversationId, const QString& Options);
    QString TranscribeAudio(const QString& FileName, const QString& Model, const QString& Language);
    QString UploadFile(const QString& APIKey, const QString& FileName);
    QString UploadFileCached(const QString& APIKey, const QString& FileName);
    void ResetAllContext() override;
    void SeedCoreVectorStore(const QString& ACacheKey, const QString& AVectorStoreId, const QStringList& AFileIds);

    static bool TryGetCoreVectorStore(const QString& AApiKey, const QStringList& ACoreFiles, QString& AVectorStoreId,
                                      QStringList& AFileIds, QString& ACacheKey);
    // Never raises: a failed warm-up leaves the work to the first question.
    static void WarmUpCoreVectorStore(const QString& AApiKey, const QString& ALangModel, const QStringList& ACoreFiles);
    static void ClearVectorStoreCacheFile();

    qint64 LastInputTokens() const { return FLastInputTokens; }
    qint64 LastOutputTokens() const { return FLastOutputTokens; }
    QString LangModel() const { return FLangModel; }
    QString VectorStoreId() const { return FVectorStoreId; }
    QStringList ConversationFileIds() const { return FConversationFileIds; }
    QStringList DirectInputFileIds() const { return FDirectInputFileIds; }

    // "sha256|" + lower-case extension + "|" + the digest of the bytes: equal
    // bytes under another name share the key.
    static QString GetFileCacheKey(const QString& FileName);
    static QString GetMimeType(const QString& FileName);
    // "arroba dos" -> "@2", so that a dataset can be named by voice.
    static QString ReplaceSpokenArroba(const QString& Text);

    // Settings. The service's API base address: HTTPS, or plain HTTP to
    // 127.0.0.1 only; empty: no service, and every request raises.
    static void SetDireccionBase(const QString& Direccion);
    static QString DireccionBase();
    // The address the calling thread's requests use from now on, whatever is
    // set for the others (one refused, as above, leaves the thread without
    // any). A thread asked to stop (QThread::requestInterruption) gives up
    // its request within a moment.
    static void SetDireccionBaseHilo(const QString& Direccion);
    // The folder of the two cache files (the user's data folder unless set).
    static void SetCarpetaCaches(const QString& Carpeta);
    static QString CarpetaCaches();
    // Caps every request's wait (0: the usual waits of each request).
    static void SetEsperaMaxima(int Milisegundos);
    // The pause between two polls of a file being indexed.
    static void SetPausaIndexado(int Milisegundos);

private:
    static QString GetUploadCacheFileName();
    static QString GetVectorStoreCacheFileName();
    static QString BuildCoreCacheKey(const QString& AApiKey, QStringList FileKeys);
    void LoadUploadCache();
    void SaveUploadCache();
    static bool ReadVectorStoreCache(const QString& Key, QString& StoreId, QStringList& FileIds);
    static void WriteVectorStoreCache(const QString& Key, const QString& StoreId, const QStringList& FileIds);
    static void RemoveVectorStoreCache(const QString& Key);
    static bool VectorStoreExists(const QString& AApiKey, const QString& StoreId);
    QString CreateVectorStore();
    void DeleteVectorStore();
    void DeleteVectorStoreFile(const QString& FileId);
    void DeleteUploadedFile(const QString& FileId);
    void AddFileToVectorStore(const QString& StoreId, const QString& FileId);
    void WaitForFileIndexed(const QString& StoreId, const QString& FileId);
    void EnsureVectorStore();
    static QString ExtractOutputText(const QByteArray& Reply);
    static QString TextBetween(const QString& Text, const QString& StartMark, const QString& EndMark);
    static QString SpokenNumberToDigits(const QString& Word);
    QString UploadCacheValue(const QString& Key) const;

    QString FApiKey;
    QString FLangModel;
    QString FInstructions;
    QStringList FConversationFileIds;
    QStringList FDirectInputFileIds;
    QString FVectorStoreId;
    QStringList FIndexedFileIds;
    QList<QPair<QString, QString>> FUploadCache;  // file key = file id, in insertion order
    QString FCoreCacheKey;
    qint64 FLastInputTokens = 0;
    qint64 FLastOutputTokens = 0;
};
