/*
 * Sorts an open directory's skipped master records into those that cannot be taken and those
 * another master lists. For an EMASTER-only record, it estimates from the data file's size how
 * many price records are lost.
 */
#include "app/run/MasterRecords.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "metastock/MsPriceData.h"
#include "platform/FileSystem.h"

namespace vz::app {

namespace {

// Only these two codes mark a security that another master lists; any other skipped record counts
// as untakeable.
bool IsNotTaken(const MsSkippedRecord& record) {
  return record.code == MsError::OnlyInEmaster || record.code == MsError::MastersDisagree;
}

}  // namespace

int64_t PriceRecordsOfFile(const std::string& path, int32_t fieldCount) {
  if (fieldCount <= 0) return -1;
  std::error_code ec;
  const std::filesystem::path file = platform::PathFromUtf8(path);
  if (!std::filesystem::is_regular_file(file, ec)) return -1;
  const uintmax_t bytes = std::filesystem::file_size(file, ec);
  if (ec) return -1;
  // Each record holds fieldCount four-byte fields, and the first record is the header. For
  // example, 5 fields and 120 bytes give 6 records, which is 5 prices.
  const int64_t records = static_cast<int64_t>(bytes / (static_cast<uintmax_t>(fieldCount) * 4));
  return std::max<int64_t>(0, records - 1);
}

std::vector<std::string> UntakeableRecords(const MsDirectory& dir) {
  std::vector<std::string> texts;
  for (const MsSkippedRecord& record : dir.skippedRecords)
    if (!IsNotTaken(record)) texts.push_back(MsDescribeSkipped(record));
  return texts;
}

std::vector<NotTakenRecord> NotTakenRecordsOf(const MsDirectory& dir) {
  std::vector<NotTakenRecord> records;
  for (const MsSkippedRecord& record : dir.skippedRecords) {
    if (!IsNotTaken(record)) continue;
    NotTakenRecord named{MsDescribeSkipped(record), record.symbol, false};
    // Where the masters disagree, MASTER's security of the same data file
    // converts its prices: nothing is lost.
    if (record.code == MsError::OnlyInEmaster) {
      const int64_t count = PriceRecordsOfFile(MsDataFileName(dir, record.fileNumber), record.fieldCount);
      const std::string file = MsDataFileBaseName(record.fileNumber);
      // A missing file (-1) or an empty one is named in the text but is not counted as data left
      // out.
      named.dataLeftOut = count > 0;
      named.text += count > 0    ? "; " + file + " holds " + std::to_string(count) + " price records"
                    : count == 0 ? "; " + file + " holds no prices"
                                 : "; no " + file;
    }
    records.push_back(std::move(named));
  }
  return records;
}

}  // namespace vz::app
