// ROC (Minguo) dates: year = Gregorian year - 1911, three digits. The headless date check that
// the date edits run on exit, for each of their mask modes.
#pragma once

#include <QDate>
#include <QString>

// The date edits' mask modes, in their stored order.
enum TDateMaskMode : quint8 { dmmYMD, dmmYM, dmmMD, dmmChineYMD, dmmChineYM, dmmChineMD };

namespace rocdate {

// The edit mask each mode imposes ("!999/99/99;0;_" for dmmYMD, …).
QString maskOf(TDateMaskMode mode);

// The date check on a field's text (digits without separators, skipped positions as blanks):
// empty is valid; YM modes get day "01" appended, MD modes the current ROC year put in front;
// characters 1-3, 4-5 and 6-7 must then read as a date of the Gregorian calendar (year + 1911).
bool isValid(QStringView text, TDateMaskMode mode, QDate today = QDate::currentDate());

// Today's ROC year as three digits with leading zeros ("115" in 2026).
QString currentRocYear(QDate today = QDate::currentDate());

}  // namespace rocdate
