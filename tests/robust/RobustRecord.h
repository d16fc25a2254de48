// Records of known content for the robustness tests: a generation number written into every
// value, so that a file holding parts of two saves is recognised.
#pragma once

#include "app/core/ApplicationRecord.h"

#include <QString>

namespace robust {

// The number of factories generation gen has unless given: it changes from one generation to
// the next, so that the files differ in length too.
int factoriesOf(int gen);

// A new-application record (kind 1) of generation gen.
void fillGeneration(rpt::ApplicationRecord& record, int gen, int factories = -1);
// The generation every value of a record read back carries, or -1 when they disagree or the
// list sizes are not those of that generation.
int generationOf(const rpt::ApplicationRecord& record);

// An applicant with business number n (eight digits) and, if given, a company name that long.
void fillApplicant(rpt::ApplicationRecord& record, int n, int companyBytes = 0);

// Every field and entry as text, to compare two records.
QString describe(const rpt::ApplicationRecord& record);

}  // namespace robust
