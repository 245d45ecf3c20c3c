#pragma once
// The client of the AI service the assistant talks to. For now it holds what
// clearing the stored conversation context needs: the account's file
// storage listed and deleted page by page, and the local caches emptied.
#include <QString>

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

    void ResetAllContext() override;

    // The service's API base address, set by the installation (and by tests
    // to a local fake); empty: no service, and a reset raises.
    static void SetDireccionBase(const QString& Direccion);
    static QString DireccionBase();
    // The folder of the two cache files (the user's data folder unless set).
    static void SetCarpetaCaches(const QString& Carpeta);
    static QString CarpetaCaches();

    QString LangModel() const { return FLangModel; }

private:
    QString FApiKey;
    QString FLangModel;
};
