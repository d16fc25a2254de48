/*
 * Turns the record's factories into numbered text items for the attachment form. Each item is
 * assembled as Big5 bytes and decoded only when complete, because the line limit counts bytes, not
 * characters. The constructor supplies the layout; FillLines replaces the texts through setItems.
 */
#include "reports/RPT1106R02_2.h"

#include "app/core/EntryCheck.h"
#include "platform/text/Cp950.h"
#include "reports/FormTable.h"

namespace rpt {
namespace {

// The line box ends at 1.3 + 22.2 = 23.5, inside the 25.4 of linesHeight; change these together.
constexpr AttachmentLayout kLayout{.form = "TRPT1106_R02_2",
                                   .title = u"生產廠場清單",
                                   .headerHeight = 17.7,
                                   .markX = 5.6,
                                   .markY = 8.5,
                                   .titleX = 65.9,
                                   .titleY = 8.5,
                                   .centred = true,
                                   .detailHeight = 1.1,
                                   .summaryHeight = 2.4,
                                   .linesHeight = 25.4,
                                   .lineX = 2.1,
                                   .lineY = 1.3,
                                   .lineFlags = kFixed | kWrap,
                                   .lineW = 156.9,
                                   .lineH = 22.2,
                                   .linePoints = 12};

// Bytes of the address on the first line; the rest goes on a second line under it.
constexpr int kAddressLine = 58;

}  // namespace

TRPT1106_R02_2::TRPT1106_R02_2() : AttachmentForm(kLayout) {}

void TRPT1106_R02_2::FillLines(const ApplicationRecord& record) {
    const QByteArray crlf("\r\n");
    const QByteArray nameCaption = cp950::encodeChecked(u"廠場名稱：");
    const QByteArray addressCaption = PadBlank({}, 3) + cp950::encodeChecked(u"廠　　址：");
    QStringList lines;
    const EntryList& factories = record.entries(ListId::Factories);
    for (qsizetype i = 0; i < factories.size(); ++i) {
        const QByteArray address = factories[i][FactoryAddress];
        QByteArray item = numberPrefix(int(i) + 1) + nameCaption + factories[i][FactoryName] +
                          crlf + addressCaption;
        // Exactly 58 bytes, or 29 double-byte characters, still fit on one line.
        if (address.size() <= kAddressLine) {
            item += address + crlf;
        } else {
            // The split keeps a Big5 character whole: a character that would straddle byte 58
            // starts the second line.
            const QByteArray first = cp950::cut(address, kAddressLine);
            // With 60 bytes and a double-byte character on bytes 58 and 59, the first line gets 57
            // bytes and the second the other 3. Taking the rest from first.size() instead of 58
            // keeps that character from being lost.
            item += first + crlf + PadBlank({}, 13) + address.mid(first.size()) + crlf;
        }
        lines.append(cp950::decode(item));
    }
    setItems(lines);
}

}  // namespace rpt
