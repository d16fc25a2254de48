/*
 * Builds INI text in memory from fixed pools of Big5 strings and a running number, with no
 * randomness, so the same arguments give the same bytes. Both application generators go through
 * applicationFile, which appends to one buffer by way of section, line and numbered;
 * generateHistory fills its buffer in a similar way. historyRegno and historyCompany are public as
 * well, so that a benchmark can work out from an applicant's number alone what to search for and
 * what it must find.
 */
#include "bench/Generate.h"

#include <unicode/ucnv.h>

#include <QList>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace bench {
namespace {

// Encodes to Big5 with the Windows table; the pools below hold only characters it has.
QByteArray big5(const char16_t* text) {
    // ICU calls return at once when status already holds a failure, so the one check after closing
    // covers both opening the converter and converting, including text too long for buf.
    UErrorCode status = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open("windows-950", &status);
    char buf[1024];
    const int32_t len =
        ucnv_fromUChars(cnv, buf, sizeof buf, reinterpret_cast<const UChar*>(text), -1, &status);
    ucnv_close(cnv);
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "generator text not encodable\n");
        std::abort();
    }
    return QByteArray(buf, len);
}

QList<QByteArray> pool(std::initializer_list<const char16_t*> texts) {
    QList<QByteArray> out;
    for (const char16_t* t : texts) out.append(big5(t));
    return out;
}

// Names and addresses carry the characters whose second byte is 0x5C (許 功 蓋), which byte-level
// code must not take for a backslash, and values ending in such a byte.
struct Pools {
    QList<QByteArray> companies =
        pool({u"台灣電子股份有限公司", u"許氏精密工業有限公司", u"功成機械股份有限公司",
              u"大同蓋世企業社", u"永豐電器工業股份有限公司", u"新竹科技有限公司功"});
    QList<QByteArray> addresses = pool(
        {u"台北市中正區重慶南路一段一二二號三樓之五", u"新竹市東區光復路二段一百零一號許功蓋大樓",
         u"高雄市前鎮區中華五路七百八十九號十二樓", u"台中市西屯區台灣大道三段九十九號之一許"});
    QList<QByteArray> persons = pool({u"王大明", u"許功蓋", u"陳美玲", u"林志成"});
    QList<QByteArray> models = pool({u"型號甲", u"許可型", u"功率版", u"標準型"});
    QByteArray product = big5(u"電源供應器");
    QByteArray reason = big5(u"新產品上市申請型式認可");
};

const Pools& pools() {
    // Built on the first call and kept until the process ends, so the conversions are not repeated
    // for each entry.
    static const Pools p;
    return p;
}

void line(QByteArray& out, const char* key, const QByteArray& value) {
    out += key;
    out += '=';
    out += value;
    out += "\r\n";
}

void numbered(QByteArray& out, const char* key, int i, const QByteArray& value) {
    out += key;
    out += QByteArray::number(i);
    out += '=';
    out += value;
    out += "\r\n";
}

void section(QByteArray& out, const char* name) {
    out += '[';
    out += name;
    out += "]\r\n";
}

// Pads on the left, digits(7, 3) giving "007". The true also cuts a longer number down to its
// first digits, digits(12345, 3) giving "123", so distinct values need a width that fits them.
QByteArray digits(long long v, int width) {
    return QByteArray::number(v).rightJustified(width, '0', true);
}

void applyData(QByteArray& out) {
    const Pools& p = pools();
    line(out, "Company", p.companies[0]);
    line(out, "Address", p.addresses[0]);
    line(out, "Name", p.persons[0]);
    line(out, "Regno", "12345678");
    line(out, "Officer", p.persons[2]);
    line(out, "Tel", "02-23456789");
    line(out, "Fax", "02-23456788");
    line(out, "Email", "office@example.com.tw");
}

QByteArray applicationFile(int factories, int series, int reports, int certs, int codes) {
    const Pools& p = pools();
    QByteArray out;
    out.reserve(qsizetype(factories) * 200 + qsizetype(series + reports + certs + codes) * 40 +
                4096);
    section(out, "VERSION");
    line(out, "Ver", "1.0");
    section(out, "APPLY_DATA");
    applyData(out);
    section(out, "FACTORY_DATA");
    line(out, "Count", QByteArray::number(factories));
    // Numbering starts at 1 and the pools are used in turn by remainder: of the six companies,
    // factory 1 gets companies[1] and factory 6 gets companies[0].
    for (int i = 1; i <= factories; ++i) {
        numbered(out, "U", i, digits(20000000 + i, 8));
        numbered(out, "N", i, p.companies[i % p.companies.size()]);
        numbered(out, "A", i, p.addresses[i % p.addresses.size()]);
        numbered(out, "O", i, "ISO9001:2015-" + digits(i, 6));
        numbered(out, "R", i, "TAF-LAB-" + digits(i * 7LL, 8));
    }
    section(out, "PRODUCT_DATA");
    // A key without a value still gets its line, here "Code=", because the file must hold it.
    line(out, "Code", {});
    line(out, "Code1", {});
    line(out, "Code2", {});
    line(out, "CName", p.product);
    line(out, "EName", "Power Supply Unit");
    line(out, "Type", "PSU-2000");
    line(out, "List_Reason", p.reason);
    section(out, "SERIAL_DATA");
    line(out, "Count", QByteArray::number(series));
    for (int i = 1; i <= series; ++i)
        numbered(out, "S", i, "PSU-2000-" + digits(i, 6) + p.models[i % p.models.size()]);
    section(out, "REPORT_DATA");
    line(out, "Count", QByteArray::number(reports));
    for (int i = 1; i <= reports; ++i) {
        numbered(out, "L", i, "SL2" + digits(i % 1000, 3) + "01");
        numbered(out, "R", i, "RPT" + digits(i, 9));
    }
    section(out, "CERT_DATA");
    line(out, "Count", QByteArray::number(certs));
    for (int i = 1; i <= certs; ++i) {
        numbered(out, "T", i, QByteArray::number(1 + i % 5));
        numbered(out, "N", i, "CERT-" + digits(i, 7));
        // Seven digits whose parts cycle separately, the last pair staying within 01 to 28. Entry
        // 14 gives "1", "12", "03" and "15", so "1120315".
        numbered(out, "D", i,
                 "1" + digits(10 + i % 3, 2) + digits(1 + i % 12, 2) + digits(1 + i % 28, 2));
    }
    section(out, "CCC_Code");
    line(out, "Count", QByteArray::number(codes));
    // Entry 123 gives 85040123, then 23, then A. Codes repeat after 10000 entries.
    for (int i = 1; i <= codes; ++i)
        numbered(out, "Ccc_Code", i, digits(85040000 + i % 10000, 8) + digits(i % 100, 2) + "A");
    section(out, "APPLY_KIND");
    line(out, "Kind", "1");
    line(out, "ApplyNo", "A1234567");
    line(out, "CertNo", {});
    line(out, "Scope1", {});
    line(out, "Scope2", {});
    return out;
}

}  // namespace

QByteArray generateApplicationFile(int n) {
    return applicationFile(n, n, n, n, n);
}

QByteArray generatePrintApplication(int factories, int seriesModels) {
    return applicationFile(factories, seriesModels, 1, 1, 1);
}

QByteArray historyRegno(int i) {
    // The remainder is taken before the addition, so the result lies between 10000000 and
    // 99999999: applicant 1 gives 10000013. As 13 shares no factor with 90000000, the numbers stay
    // distinct for that many applicants, which a search stopping at the first match relies on.
    return digits(10000000 + i * 13LL % 90000000, 8);
}

QByteArray historyCompany(int i) {
    const Pools& p = pools();
    // The appended number keeps names distinct although the pool repeats after six, so a recall
    // that lands on the wrong applicant can be told from a hit.
    return p.companies[i % p.companies.size()] + QByteArray::number(i);
}

QByteArray generateHistory(int n) {
    const Pools& p = pools();
    QByteArray out;
    out.reserve(qsizetype(n) * 260 + 64);
    section(out, "DATA_COUNT");
    line(out, "Total", QByteArray::number(n));
    for (int i = 1; i <= n; ++i) {
        // The number belongs to the section name, so the header is put together here and not by
        // section.
        out += "[APPLY_DATA";
        out += QByteArray::number(i);
        out += "]\r\n";
        line(out, "Company", historyCompany(i));
        line(out, "Address", p.addresses[i % p.addresses.size()]);
        line(out, "Name", p.persons[i % p.persons.size()]);
        line(out, "Regno", historyRegno(i));
        line(out, "Officer", p.persons[(i + 1) % p.persons.size()]);
        line(out, "Tel", "02-2" + digits(i, 7));
        line(out, "Fax", "02-3" + digits(i, 7));
        line(out, "Email", "user" + QByteArray::number(i) + "@example.com.tw");
    }
    return out;
}

}  // namespace bench
