// Input generators: application files and applicant histories of a chosen size, in Big5 with
// CR LF line ends, in the exact form the application file writer produces (every key, in the
// writer's order), so that reading one and writing it again gives the same bytes.
#pragma once

#include <QByteArray>

namespace bench {

// An application file with n entries in each of the five lists.
QByteArray generateApplicationFile(int n);
// An application file with the given numbers of factories and series models and one entry in
// each other list (the printout scenario).
QByteArray generatePrintApplication(int factories, int seriesModels);

// An applicant history of n applicants, APPLY_DATA1 … APPLY_DATAn.
QByteArray generateHistory(int n);
// The business number of applicant i (1-based) in a generated history: eight digits.
QByteArray historyRegno(int i);
// The company name of applicant i, as the history stores it.
QByteArray historyCompany(int i);

}  // namespace bench
