/*
 * Signs a PDF by adding to it: the original bytes stay as they are, and new or changed objects, a
 * cross-reference table and a trailer go after them. qpdf is used only to read the document; the
 * new objects are written as text, collected by number and then appended. The signature object is
 * first written with blank byte ranges and a field of zeros. Once the whole file is laid out, the
 * ranges are filled in, everything outside the field is digested and signed, and the signature is
 * put into the field. Failures travel as exceptions up to the public function, which returns them
 * as text.
 */
#include "platform/pdf/PdfSigner.h"

#include "platform/core/Cp1252.h"
#include "platform/core/Exceptions.h"
#include "platform/pki/CertificateStore.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QSaveFile>

// qpdf's own pointer type is not used here.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>

namespace pdf {

namespace {

// Room kept in the file for the signature: a certificate chain of a few
// RSA-4096 certificates fits with plenty to spare.
constexpr int kSignatureRoom = 24576;
// "0 <a> <b> <c>" of the byte ranges, blank-padded to this width.
constexpr int kByteRangeWidth = 40;

QByteArray text(const std::string& s) { return QByteArray(s.data(), int(s.size())); }

QByteArray reference(int id, int gen = 0) { return QByteArray::number(id) + ' ' + QByteArray::number(gen) + " R"; }

QByteArray reference(QPDFObjectHandle o)
{
    return reference(o.getObjectID(), o.getGeneration());
}

// A dictionary's text with some keys replaced or added; the other values
// keep their text (indirect ones stay references).
QByteArray dictionaryWith(QPDFObjectHandle dict, const std::map<std::string, QByteArray>& replace)
{
    // A value that is not a dictionary gives one with just the new keys, which is how a missing
    // form gets created.
    QByteArray r = "<<";
    if (dict.isDictionary())
        for (const std::string& key : dict.getKeys()) {
            // Left out here because the loop below writes it with its new value; otherwise the key
            // would appear twice.
            if (replace.count(key))
                continue;
            r += ' ' + text(QPDFObjectHandle::newName(key).unparse()) + ' ' + text(dict.getKey(key).unparse());
        }
    for (const auto& [key, value] : replace)
        r += ' ' + text(QPDFObjectHandle::newName(key).unparse()) + ' ' + value;
    return r + " >>";
}

// An array's text with one more item at its end.
QByteArray arrayWith(QPDFObjectHandle array, const QByteArray& item)
{
    // Anything that is not an array, such as a missing key, gives an array with the new item
    // alone.
    QByteArray r = "[";
    if (array.isArray())
        for (QPDFObjectHandle o : array.aitems())
            r += ' ' + text(o.unparse());
    return r + ' ' + item + " ]";
}

// A literal string of Windows-1252 bytes.
QByteArray literal(const QString& s)
{
    QByteArray r = "(";
    for (char c : Cp1252::encode(s)) {
        // Brackets and backslashes would end or alter the string: "Ana (2)" becomes "(Ana \(2\))".
        if (c == '(' || c == ')' || c == '\\')
            r += '\\';
        r += c;
    }
    return r + ')';
}

// Converted to UTC, hence the closing Z: 14:30:00 in a zone two hours ahead ends in 123000Z.
QByteArray pdfDate(const QDateTime& t)
{
    const QDateTime u = t.toUTC();
    return "D:" + u.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z";
}

// The offset the last "startxref" of the file points at.
qint64 lastCrossReference(const QByteArray& data)
{
    const qsizetype p = data.lastIndexOf("startxref");
    if (p < 0)
        throw Exception(QStringLiteral("el archivo no tiene tabla de referencias cruzadas"));
    // Skips the 9 letters of the word and whatever stands before the first digit, then takes the
    // run of digits.
    qsizetype i = p + 9;
    while (i < data.size() && !std::isdigit(static_cast<unsigned char>(data[i])))
        ++i;
    qsizetype j = i;
    while (j < data.size() && std::isdigit(static_cast<unsigned char>(data[j])))
        ++j;
    bool ok = false;
    const qint64 offset = data.mid(i, j - i).toLongLong(&ok);
    // An offset outside the file is refused, since it becomes the /Prev of the new trailer.
    if (!ok || offset <= 0 || offset >= data.size())
        throw Exception(QStringLiteral("el archivo no tiene tabla de referencias cruzadas"));
    return offset;
}

// The framed box of a visible signature: who signed and when, in as large a
// type as the box allows.
QByteArray appearance(double width, double height, const QString& signer, const QDateTime& when)
{
    const QStringList lines = {QStringLiteral("Firmado digitalmente por"), signer,
                               when.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))};
    // Three lines need 4.5 times the type size in height. A box of 90 by 36 gives min(36 / 4.5, 90
    // / 15) = 6; the result stays between 2 and 9.
    const double size = std::clamp(std::min(height / (lines.size() + 1.5), width / 15.0), 2.0, 9.0);
    // The frame is set in by 0.4, half its line width, so that the stroke is not cut at the edge
    // of the box.
    QByteArray c = "q 0.2 0.2 0.6 RG 0.8 w 0.4 0.4 " + QByteArray::number(width - 0.8, 'f', 2) + ' ' +
                   QByteArray::number(height - 0.8, 'f', 2) + " re S Q\n";
    c += "BT /Helv " + QByteArray::number(size, 'f', 2) + " Tf 0 g\n";
    double y = height - size * 1.4;
    for (const QString& l : lines) {
        // Tm sets an absolute position, so each line stands at its own y whatever was written
        // before it.
        c += "1 0 0 1 3 " + QByteArray::number(y, 'f', 2) + " Tm " + literal(l) + " Tj\n";
        y -= size * 1.25;
    }
    return c + "ET\n";
}

struct Update {
    // Sorted by number, which the grouping of the cross-reference table relies on. A second put()
    // of the same number replaces the first.
    std::map<int, std::pair<int, QByteArray>> objects;  // number -> generation, body
    void put(int id, int gen, const QByteArray& body) { objects[id] = {gen, body}; }
};

QString sign(const QString& Source, const QString& Destination, const SignatureRequest& request)
{
    QFile in(Source);
    if (!in.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("no se puede leer el archivo ") + Source);
    // qpdf reads from this buffer without copying it, so it must stay unchanged as long as doc is
    // in use.
    const QByteArray original = in.readAll();
    in.close();

    // The certificate first: without it nothing is prepared.
    pki::Signer signer(request.database, request.thumbprint, request.prompt);
    const pki::CertificateData& certificate = signer.certificate();

    QPDF doc;
    doc.setSuppressWarnings(true);
    try {
        doc.processMemoryFile(Source.toUtf8().constData(), original.constData(), size_t(original.size()));
    } catch (const std::exception& e) {
        throw Exception(QStringLiteral("el archivo ") + Source + QStringLiteral(" no es un PDF válido (") +
                        QString::fromUtf8(e.what()) + QStringLiteral(")"));
    }
    // The appended strings and streams are written in clear, which an encrypted document would not
    // allow.
    if (doc.isEncrypted())
        throw Exception(QStringLiteral("el archivo ") + Source + QStringLiteral(" está cifrado"));
    const qint64 previous = lastCrossReference(original);
    QPDFObjectHandle trailer = doc.getTrailer();
    QPDFObjectHandle root = doc.getRoot();
    const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(doc).getAllPages();
    if (pages.empty())
        throw Exception(QStringLiteral("el archivo ") + Source + QStringLiteral(" no tiene páginas"));
    QPDFObjectHandle page = pages.front().getObjectHandle();

    // The first free number. With /Size 120 and 118 objects it is 120: the signature takes 120,
    // the widget 121, a visible appearance 122, and the new /Size is 123. The object count covers
    // a /Size that is missing or too low.
    int next = int(std::max<qint64>(trailer.getKey("/Size").isInteger() ? trailer.getKey("/Size").getIntValue() : 0,
                                    qint64(doc.getObjectCount()) + 1));
    const int sigId = next++;
    const int widgetId = next++;
    const int appearanceId = request.visible ? next++ : 0;
    const QByteArray widgetRef = reference(widgetId);

    Update update;
    // The form: the new field joins the document's fields.
    QPDFObjectHandle form = root.getKey("/AcroForm");
    QPDFObjectHandle fields = form.isDictionary() ? form.getKey("/Fields") : QPDFObjectHandle::newNull();
    std::set<std::string> names;
    if (fields.isArray())
        for (QPDFObjectHandle f : fields.aitems())
            if (f.isDictionary() && f.getKey("/T").isString())
                names.insert(f.getKey("/T").getUTF8Value());
    // The first free name among the top-level fields: with Firma1 and Firma2 present, the new
    // field is Firma3.
    int n = 1;
    while (names.count("Firma" + std::to_string(n)))
        ++n;
    const QByteArray fieldName = "Firma" + QByteArray::number(n);
    std::map<std::string, QByteArray> formKeys{{"/SigFlags", "3"}};
    // A field list that is an object of its own is rewritten under its number, and the form keeps
    // its reference to it; otherwise the longer list is written inside the form.
    if (fields.isIndirect())
        update.put(fields.getObjectID(), fields.getGeneration(), arrayWith(fields, widgetRef));
    else
        formKeys["/Fields"] = arrayWith(fields, widgetRef);
    bool catalogChanged = false;
    std::map<std::string, QByteArray> catalogKeys;
    // The same choice one level up: a form with its own number is replaced alone, while one
    // written inside the catalog, or missing, means rewriting the catalog.
    if (form.isIndirect() && form.isDictionary()) {
        update.put(form.getObjectID(), form.getGeneration(), dictionaryWith(form, formKeys));
    } else {
        catalogKeys["/AcroForm"] = dictionaryWith(form, formKeys);
        catalogChanged = true;
    }
    if (catalogChanged)
        update.put(root.getObjectID(), root.getGeneration(), dictionaryWith(root, catalogKeys));

    // The page: the widget joins its annotations.
    QPDFObjectHandle annots = page.getKey("/Annots");
    // An annotation list with its own number is replaced without touching the page; otherwise the
    // page is rewritten with the list inside it.
    if (annots.isIndirect() && annots.isArray())
        update.put(annots.getObjectID(), annots.getGeneration(), arrayWith(annots, widgetRef));
    else
        update.put(page.getObjectID(), page.getGeneration(),
                   dictionaryWith(page, {{"/Annots", arrayWith(annots, widgetRef)}}));

    // Taken once, so the visible box, the signature's date and the file identifier all speak of
    // the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    const auto& r = request.rect;
    QByteArray widget = "<< /Type /Annot /Subtype /Widget /FT /Sig /F 132 /T (" + fieldName + ") /V " +
                        reference(sigId) + " /P " + reference(page) + " /Rect [";
    if (request.visible) {
        widget += QByteArray::number(r[0]) + ' ' + QByteArray::number(r[1]) + ' ' + QByteArray::number(r[2]) + ' ' +
                  QByteArray::number(r[3]) + "] /AP << /N " + reference(appearanceId) + " >> >>";
        // The corners may come in any order, and a side is at least 1 so that the appearance never
        // has an empty box.
        const double w = std::max(1, std::abs(r[2] - r[0]));
        const double h = std::max(1, std::abs(r[3] - r[1]));
        const QByteArray content = appearance(w, h, certificate.commonName, now);
        // The appearance is drawn in its own coordinates from 0 0, with the size of the rectangle.
        // /Length counts the content alone, not the line break before endstream.
        update.put(appearanceId, 0,
                   "<< /Type /XObject /Subtype /Form /BBox [0 0 " + QByteArray::number(w) + ' ' +
                       QByteArray::number(h) +
                       "] /Resources << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                       "/Encoding /WinAnsiEncoding >> >> >> /Length " +
                       QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream");
    } else {
        // An invisible signature is still a widget of the page, with an empty rectangle and no
        // appearance.
        widget += "0 0 0 0] >>";
    }
    update.put(widgetId, 0, widget);
    const QByteArray contentsMark = "/Contents <";
    // Both placeholders are filled in later at the same length: 40 blanks for the ranges and 24576
    // * 2 = 49152 zeros for the signature. A change of length would shift every offset recorded
    // after them.
    update.put(sigId, 0,
               "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /Name " +
                   literal(certificate.commonName) + " /M (" + pdfDate(now) + ") /ByteRange [" +
                   QByteArray(kByteRangeWidth, ' ') + "] " + contentsMark + QByteArray(kSignatureRoom * 2, '0') +
                   "> >>");

    // The file: the original bytes, the objects, their cross-references.
    QByteArray out = original;
    if (!out.endsWith('\n'))
        out += '\n';
    std::map<int, qint64> offsets;
    qint64 sigOffset = 0;
    for (const auto& [id, body] : update.objects) {
        // Recorded before the object is added: the table must point at the first digit of its
        // number.
        offsets[id] = out.size();
        if (id == sigId)
            sigOffset = out.size();
        out += QByteArray::number(id) + ' ' + QByteArray::number(body.first) + " obj\n" + body.second + "\nendobj\n";
    }
    const qint64 xref = out.size();
    out += "xref\n";
    for (auto it = update.objects.begin(); it != update.objects.end();) {
        // Each run of consecutive numbers gets a section of its own: objects 1, 3, 120 and 121
        // give the headings "1 1", "3 1" and "120 2".
        auto end = it;
        int count = 0;
        while (end != update.objects.end() && end->first == it->first + count) {
            ++end;
            ++count;
        }
        out += QByteArray::number(it->first) + ' ' + QByteArray::number(count) + '\n';
        // The format requires entries of exactly 20 bytes: 10 digits, a space, 5 digits, " n" and
        // CR LF.
        for (; it != end; ++it)
            out += QByteArray::number(offsets[it->first]).rightJustified(10, '0') + ' ' +
                   QByteArray::number(it->second.first).rightJustified(5, '0') + " n\r\n";
    }
    // /Prev leads to the earlier table, where readers find the objects not rewritten here.
    QByteArray trailerText = "trailer\n<< /Size " + QByteArray::number(next) + " /Root " + reference(root) +
                             " /Prev " + QByteArray::number(previous);
    QPDFObjectHandle info = trailer.getKey("/Info");
    if (info.isIndirect())
        trailerText += " /Info " + reference(info);
    const QByteArray newId = QCryptographicHash::hash(original + pdfDate(now), QCryptographicHash::Md5).toHex();
    QPDFObjectHandle ids = trailer.getKey("/ID");
    // The first identifier stays the same through all versions of a document and the second
    // changes with each; a document without a pair gets the new one twice.
    if (ids.isArray() && ids.getArrayNItems() == 2)
        trailerText += " /ID [" + text(ids.getArrayItem(0).unparse()) + " <" + newId + ">]";
    else
        trailerText += " /ID [<" + newId + "> <" + newId + ">]";
    out += trailerText + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";

    // The byte ranges: everything but the hexadecimal string of the signature.
    const qint64 gapStart = out.indexOf(contentsMark, sigOffset) + contentsMark.size() - 1;
    // Just past the ">": a gap starting at 100000 ends at 100000 + 49152 + 2 = 149154, so both
    // brackets stay outside the signed ranges.
    const qint64 gapEnd = gapStart + kSignatureRoom * 2 + 2;
    const QByteArray ranges = ("0 " + QByteArray::number(gapStart) + ' ' + QByteArray::number(gapEnd) + ' ' +
                               QByteArray::number(out.size() - gapEnd))
                                  .leftJustified(kByteRangeWidth, ' ');
    // 12 is the length of "/ByteRange [". The ranges must be written before the digest, because
    // they lie in the signed part.
    const qint64 rangesAt = out.indexOf("/ByteRange [", sigOffset) + 12;
    out.replace(rangesAt, kByteRangeWidth, ranges);
    QCryptographicHash digest(QCryptographicHash::Sha256);
    // The two parts around the gap, in file order, digested as if they were one piece.
    digest.addData(QByteArrayView(out.constData(), gapStart));
    digest.addData(QByteArrayView(out.constData() + gapEnd, out.size() - gapEnd));
    const pki::DetachedSignature signature =
        signer.sign(digest.result());
    const QByteArray hex = signature.der.toHex().toUpper();
    // A longer signature would overwrite the closing bracket and what follows. Nothing has been
    // written to the destination yet.
    if (hex.size() > kSignatureRoom * 2)
        throw Exception(QStringLiteral("la firma no cabe en el espacio reservado del archivo"));
    // Starts after the "<"; the room left over keeps its zeros.
    out.replace(gapStart + 1, hex.size(), hex);

    // The destination is replaced only at commit(), so a failed write leaves an earlier file there
    // as it was.
    QSaveFile file(Destination);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        throw Exception(QStringLiteral("no se puede escribir el archivo ") + Destination);
    return QString();
}

}  // namespace

// Gives an empty text on success and otherwise the reason, so callers must look at the result
// rather than expect an exception.
QString signPdf(const QString& Source, const QString& Destination, const SignatureRequest& request)
{
    try {
        return sign(Source, Destination, request);
    } catch (const Exception& e) {
        return e.Message;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

}  // namespace pdf
