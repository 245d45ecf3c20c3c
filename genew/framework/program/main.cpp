// The program entry.
#include "bonus/TfPRIMMENU.h"
#include "genew/dialogs/TfGENEMENS.h"
#include "genew/framework/Application.h"
#include "webservices/WebServices.h"

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    // The units' initializations, before anything else of the program runs.
    InitializeWebServiceBindings();
    QApplication::setApplicationName(QStringLiteral("voskelt"));
    QApplication::setApplicationDisplayName(QStringLiteral("Dovuzav ir Azozuv"));
    fPRIMMENU = new TfPRIMMENU;
    // The message window comes right after the main window; from then on
    // every message of the program is shown in it.
    fGENEMENS = new TfGENEMENS;
    TMessageWindowInteraction messages;
    SetInteraction(&messages);
    fPRIMMENU->show();
    const int rc = app.exec();
    SetInteraction(nullptr);
    delete fGENEMENS;
    delete fPRIMMENU;
    fPRIMMENU = nullptr;
    return rc;
}
