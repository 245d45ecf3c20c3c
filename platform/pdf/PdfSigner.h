#pragma once
// Signs a PDF file with a certificate of the user's store: the file is
// copied unchanged and an incremental update is appended to it (a new
// cross-reference section and trailer) with a signature field on the first
// page whose value is a detached PKCS#7 signature (adbe.pkcs7.detached) over
// every byte of the file but the signature itself. Readers then show the
// document as it was signed and can tell any later change.
#include <QString>

#include <array>

namespace pki {
class PasswordPrompt;
}

namespace pdf {

struct SignatureRequest {
    // The NSS database that holds the certificate and its private key
    // (pki::defaultDatabase() for the user's own).
    QString database;
    // The certificate's SHA-1 thumbprint, with or without blanks.
    QString thumbprint;
    // A visible signature shows a framed box with the signer and the time.
    bool visible = true;
    // The box on the first page, in points from the bottom-left corner:
    // left, bottom, right, top (the widget's /Rect as given).
    std::array<int, 4> rect{20, 0, 100, 100};
    // Asks for the password of a database or token that wants one (not
    // owned; none: such a certificate cannot sign).
    pki::PasswordPrompt* prompt = nullptr;
};

// Writes the signed copy of Source to Destination. The answer is empty on
// success, otherwise the reason in words for the user; nothing is written
// then (an earlier file of the destination's name stays as it was).
QString signPdf(const QString& Source, const QString& Destination, const SignatureRequest& request);

}  // namespace pdf
