// The program entry.
#include "bonus/TfPRIMMENU.h"
#include "webservices/WebServices.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The units' initializations, before anything else of the program runs.
    InitializeWebServiceBindings();
    QApplication::setApplicationName(QStringLiteral("voskelt"));
    QApplication::setApplicationDisplayName(QStringLiteral("Dovuzav ir Azozuv"));
    fPRIMMENU = new TfPRIMMENU;
    fPRIMMENU->show();
    const int rc = app.exec();
    delete fPRIMMENU;
    fPRIMMENU = nullptr;
    return rc;
}
