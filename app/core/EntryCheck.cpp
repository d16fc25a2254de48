/*
 * Judges one list entry as the user gave it and returns the first problem found, or nullopt when
 * it may be written. CheckEntry picks the checks by list: required fields come first, in order,
 * then duplicates or formats. An empty required field gives an information message from the list's
 * table, a wrong value an error from CheckMessages. The digit test of a classification code is a
 * separate call, made when the code is written.
 */
#include "app/core/EntryCheck.h"

#include "app/core/CheckMessages.h"
#include "app/core/RecordTables.h"

namespace rpt {
namespace {

// An empty text passes, so a caller that needs at least one digit has to make sure of that itself.
bool isDigits(QByteArrayView text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The first required entry field that is empty after trimming, as an information message.
std::optional<EntryProblem> missing(ListId list, const Entry& fields, int index) {
    // value() yields an empty array for an index the entry does not have, so a short entry is
    // reported as missing a field.
    if (!fields.value(index).trimmed().isEmpty()) return std::nullopt;
    EntryProblem p;
    p.message = QString::fromUtf16(listDef(list).fields[index].message);
    return p;
}

EntryProblem error(const char16_t* message) {
    EntryProblem p;
    p.message = QString::fromUtf16(message);
    p.kind = MessageKind::Error;
    return p;
}

std::optional<EntryProblem> checkFactory(const Entry& f) {
    if (auto p = missing(ListId::Factories, f, FactoryName)) return p;
    return missing(ListId::Factories, f, FactoryAddress);
}

std::optional<EntryProblem> checkSeries(const Entry& f, const EntryList& entries) {
    if (auto p = missing(ListId::SeriesModels, f, 0)) return p;
    // The new text is trimmed but the stored ones are compared as they are: a stored "A1 " is no
    // duplicate of "A1".
    const QByteArray model = f.value(0).trimmed();
    for (const Entry& e : entries) {
        if (e.value(0) == model) {
            EntryProblem p = error(msg::kSeriesExists);
            p.clearFields = {0};
            return p;
        }
    }
    return std::nullopt;
}

std::optional<EntryProblem> checkReport(const Entry& f, const EntryList& entries) {
    if (auto p = missing(ListId::TestReports, f, ReportLabNo)) return p;
    if (auto p = missing(ListId::TestReports, f, ReportNo)) return p;
    const QByteArray lab = f.value(ReportLabNo).trimmed(), no = f.value(ReportNo).trimmed();
    for (const Entry& e : entries) {
        // Both values must match; the same report number from another laboratory is accepted.
        if (e.value(ReportLabNo) == lab && e.value(ReportNo) == no) {
            EntryProblem p = error(msg::kReportExists);
            p.clearFields = {ReportLabNo, ReportNo};
            return p;
        }
    }
    return std::nullopt;
}

std::optional<EntryProblem> checkCertificate(const Entry& f) {
    if (auto p = missing(ListId::Certificates, f, CertKind)) return p;
    // Bytes compare unsigned, so "0" and the punctuation below it pass, digits above "5" and
    // letters do not.
    if (f.value(CertKind) > QByteArrayView("5")) {
        // The comparison goes byte by byte, not by number: "50" is refused because it begins with
        // "5" and is longer.
        EntryProblem p = error(msg::kCertKindWrong);
        p.focusField = CertKind;
        return p;
    }
    if (auto p = missing(ListId::Certificates, f, CertNumber)) return p;
    const QByteArray date = f.value(CertRegDate);
    // The date is optional, so an empty or blank one passes.
    if (!date.trimmed().isEmpty()) {
        // Leading blanks are positions never reached; a blank after a digit is one skipped.
        qsizetype first = 0;
        while (first < date.size() && date[first] == ' ') ++first;
        // "  90101" passes, while "90 101" and "9010 " fail on the blank after a digit.
        if (!isDigits(QByteArrayView(date).sliced(first))) return error(msg::kRegDateFormat);
    }
    return std::nullopt;
}

}  // namespace

std::optional<EntryProblem> CheckEntry(ListId list, const Entry& fields,
                                       const EntryList& entries) {
    switch (list) {
        case ListId::Factories:
            return checkFactory(fields);
        case ListId::SeriesModels:
            return checkSeries(fields, entries);
        case ListId::TestReports:
            return checkReport(fields, entries);
        case ListId::Certificates:
            return checkCertificate(fields);
        case ListId::ClassificationCodes:
            return missing(list, fields, 0);
    }
    return std::nullopt;
}

std::optional<EntryProblem> CheckCodeDigits(const QByteArray& codeText) {
    // The size test must come first, because first(10) needs at least ten bytes. Shorter codes
    // pass without a digit test, and bytes after the tenth are not looked at: "1234567890AB"
    // passes.
    if (codeText.size() < 10 || isDigits(QByteArrayView(codeText).first(10))) return std::nullopt;
    EntryProblem p = error(msg::kCodeWrong);
    p.focusField = 0;
    p.page = Page::Product;
    p.tab = ProductTab::Codes;
    return p;
}

// Width counts bytes: "12" at width 5 becomes three blanks and "12", and a two-byte Big5 character
// fills two places.
QByteArray PadBlank(const QByteArray& text, int width) {
    if (text.size() >= width) return text;
    return QByteArray(width - text.size(), ' ') + text;
}

}  // namespace rpt
