#pragma once
// The master records an open directory's list leaves out, told apart by
// what they cost: records whose security cannot be taken at all (garbled,
// a second record for a data file, counted but missing), and securities
// that another master file lists under a data file the list does not take
// (EMASTER's record where MASTER has none) or takes as another security
// (MASTER's record wins). Only the first kind, and the second where its
// own data file holds prices, leave data out of a run.
#include <cstdint>
#include <string>
#include <vector>

#include "app/run/AnalysisSource.h"
#include "metastock/MsDirectory.h"

namespace vz::app {

// Texts of the records that cannot be taken (always data left out).
std::vector<std::string> UntakeableRecords(const MsDirectory& dir);
// The securities another master lists that the list does not take, with
// whether their own data files hold prices.
std::vector<NotTakenRecord> NotTakenRecordsOf(const MsDirectory& dir);

// Price records of a data file as its size tells (the first record is the
// file's header); -1 when there is no such regular file or no field count.
int64_t PriceRecordsOfFile(const std::string& path, int32_t fieldCount);

}  // namespace vz::app
