// Building the security list from MASTER, EMASTER and XMASTER (layouts:
// MsMasterLayout.h, MsEmasterLayout.h, MsXmasterLayout.h).
//
// Real directories hold stale EMASTERs (other securities than MASTER under
// the same file numbers) and malformed ones (counts beyond the file, records
// that are not records), so EMASTER only supplies details of securities that
// MASTER lists.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "metastock/MsMasters.h"
#include "metastock/MsNumbers.h"
#include "metastock/MsPriceLayout.h"
#include "metastock/MsText.h"

namespace vz {

namespace {

// Decodes MASTER, EMASTER and XMASTER records into MsSecurity values and builds the directory's
// security list from them. Each decoder fills its output and reports whether the record is a real
// one. MsReadMasterFile reads a header and then only as many records as the header counts, capped
// by the file's size. MsLoadFromMasters walks MASTER's records in order, replacing a record with
// EMASTER's for the same file number when the symbols agree, then appends XMASTER records for
// numbers not yet listed, and logs every left-out record in dir.skippedRecords. Two pieces of
// state tie the passes together: the `listed` flags, shared by the MASTER and XMASTER passes, and
// emasterByNumber, whose entries become -1 once MASTER has used them.
bool IsPeriodLetter(int32_t period) { return period >= 'A' && period <= 'Z'; }

constexpr int32_t kMinFields = 3;  // date, close, volume
constexpr int32_t kMaxFields = 8;

// The accepted range, 3 to 8, is used to check EMASTER and XMASTER records; MASTER records instead
// need a count that MsMaskForFieldCount maps, which is 5 to 8.
bool IsFieldCount(int32_t count) { return count >= kMinFields && count <= kMaxFields; }

// Returns 0 when even the header is missing, else the lower of the claim and the whole records
// after the header; with size 350, header and record 100 and a claim of 5, this gives min(5, 250 /
// 100) = 2, and a partial record is dropped.
size_t RecordsPresent(const TByteView& file, size_t headerSize, size_t recordSize, size_t claimed) {
  if (file.Size() < headerSize) return 0;
  return std::min(claimed, (file.Size() - headerSize) / recordSize);
}

// Each decoder begins here, so fields that its layout does not carry keep their defaults.
void StartRecord(MsSecurity& out) {
  out = MsSecurity{};
  out.inUse = 1;
  out.recordCount = -1;
}

}  // namespace

// Seven fields are ambiguous: an intraday period means a time field, any other period means open
// interest. Counts outside 5 to 8 give 0, which MsDecodeMasterRecord rejects.
int32_t MsMaskForFieldCount(int32_t fieldCount, int32_t period) {
  switch (fieldCount) {
    case 5: return kMsMaskDhlcv;
    case 6: return kMsMaskDohlcv;
    case 7: return period == kMsPeriodIntraday ? kMsMaskDtohlcv : kMsMaskDohlcvi;
    case 8: return kMsMaskDtohlcvi;
    default: return 0;
  }
}

int32_t MsFieldsOfMask(int32_t fieldMask) {
  // The date bit counts for three fields (date, close, volume), so a mask with the date, open,
  // high and low bits gives 3 + 3 = 6.
  int32_t fields = (fieldMask & kMsMaskDate) ? 3 : 0;
  for (int32_t bit : {kMsMaskTime, kMsMaskOpen, kMsMaskHigh, kMsMaskLow, kMsMaskOpenInterest})
    if (fieldMask & bit) ++fields;
  return fields;
}

bool MsDecodeMasterRecord(TByteView r, MsSecurity& out) {
  StartRecord(out);
  out.fileNumber = masterfile::kFileNumber.GetI32(r);
  out.fieldCount = masterfile::kFieldCount.GetI32(r);
  out.period = masterfile::kPeriod.GetI32(r);
  out.interval = masterfile::kInterval.GetI32(r);
  out.fieldMask = MsMaskForFieldCount(out.fieldCount, out.period);
  MbfDateTimeToTm(masterfile::kFirstDate.Get(r), 0, out.first);
  MbfDateTimeToTm(masterfile::kLastDate.Get(r), 0, out.last);
  MsSetText(out.symbol, masterfile::kSymbol.GetText(r));
  MsSetText(out.name, masterfile::kName.GetText(r));
  // The output is filled even when the record is rejected. A record counts only when every read
  // stayed in bounds, the size is exact, the file number is nonzero, the field count maps to a
  // mask and the period is a letter from A to Z.
  return !r.Failed() && r.Size() == kMsMasterRecordSize && out.fileNumber != 0 && out.fieldMask != 0 &&
         IsPeriodLetter(out.period);
}

bool MsDecodeEmasterRecord(TByteView r, MsSecurity& out) {
  StartRecord(out);
  out.fileNumber = emasterfile::kFileNumber.GetI32(r);
  out.fieldCount = emasterfile::kFieldCount.GetI32(r);
  out.fieldMask = emasterfile::kFieldMask.GetI32(r);
  out.auxByte = emasterfile::kAuxByte.GetI32(r);
  out.period = emasterfile::kPeriod.GetI32(r);
  out.interval = emasterfile::kInterval.GetI32(r);
  FloatDateTimeToTm(emasterfile::kFirstDate.GetFloat(r), emasterfile::kFirstTime.GetFloat(r), out.first);
  FloatDateTimeToTm(emasterfile::kLastDate.GetFloat(r), emasterfile::kLastTime.GetFloat(r), out.last);
  out.dayStart = FloatTimeToSeconds(emasterfile::kDayStart.GetFloat(r));
  out.dayEnd = FloatTimeToSeconds(emasterfile::kDayEnd.GetFloat(r));
  MsSetText(out.symbol, emasterfile::kSymbol.GetText(r));
  const std::string longName = emasterfile::kLongName.GetText(r, kMsNameChars);
  // The long name is preferred, and the short name is used when the long one is empty.
  MsSetText(out.name, longName.empty() ? emasterfile::kShortName.GetText(r) : longName);
  // The stored field mask is taken as it is; only the field count is range-checked.
  return !r.Failed() && r.Size() == kMsEmasterRecordSize && out.fileNumber != 0 && IsFieldCount(out.fieldCount) &&
         IsPeriodLetter(out.period);
}

bool MsDecodeXmasterRecord(TByteView r, MsSecurity& out) {
  StartRecord(out);
  out.fileNumber = xmasterfile::kFileNumber.GetI32(r);
  out.fieldMask = xmasterfile::kFieldMask.GetI32(r);
  // Here the count is the number of set mask bits, unlike MsFieldsOfMask, where the date bit
  // counts for three.
  out.fieldCount = CountBits(static_cast<uint32_t>(out.fieldMask));
  out.period = xmasterfile::kPeriod.GetI32(r);
  out.interval = xmasterfile::kInterval.GetI32(r);
  PackedDateTimeToTm(xmasterfile::kFirstDate.GetI32(r), 0, out.first);
  PackedDateTimeToTm(xmasterfile::kLastDate.GetI32(r), 0, out.last);
  MsSetText(out.symbol, xmasterfile::kSymbol.GetText(r), kMsSymbolChars);
  MsSetText(out.name, xmasterfile::kName.GetText(r), kMsNameChars);
  // XMASTER records also need their mark field to equal 1.
  return !r.Failed() && r.Size() == kMsXmasterRecordSize && xmasterfile::kMark.Get(r) == 1 && out.fileNumber != 0 &&
         IsFieldCount(out.fieldCount) && IsPeriodLetter(out.period);
}

bool MsReadMasterFile(const platform::TSharedFile& file, MsMasterKind kind, Bytes& out) {
  out.clear();
  const size_t recordSize = kind == MsMasterKind::Master    ? kMsMasterRecordSize
                            : kind == MsMasterKind::Emaster ? kMsEmasterRecordSize
                                                            : kMsXmasterRecordSize;
  const int64_t size = file.Size();
  // A size that cannot be known (negative) fails the read.
  if (size < 0) return false;
  // The header is one record and holds the count.
  out.resize(static_cast<size_t>(std::min<int64_t>(size, static_cast<int64_t>(recordSize))));
  size_t got = 0;
  if (!file.ReadAt(0, out.data(), out.size(), got)) return false;
  out.resize(got);
  const TByteView header(out);
  const MsField countField = kind == MsMasterKind::Master    ? masterfile::kCount
                            : kind == MsMasterKind::Emaster ? emasterfile::kCount
                                                            : xmasterfile::kCount;
  const size_t claimed = countField.Get(header);
  // Example: a claim of 3 asks for 4 record lengths (header plus 3) plus the tail bytes. The cap
  // at the file size keeps an inflated claim from making the buffer larger than the file.
  const uint64_t wanted =
      std::min<uint64_t>(static_cast<uint64_t>(size), recordSize * (claimed + 1) + kMsMasterTailBytes);
  // A header shorter than a record, or a file with nothing past what was read, still succeeds; the
  // caller's RecordsPresent then finds fewer records.
  if (got < recordSize || wanted <= got) return true;
  const size_t start = out.size();
  out.resize(static_cast<size_t>(wanted));
  if (!file.ReadAt(start, out.data() + start, out.size() - start, got)) return false;
  // Trimmed to the bytes actually read, so a file that shrank after Size returns fewer records
  // instead of zero padding.
  out.resize(start + got);
  return true;
}

namespace {

std::string Trimmed(std::string text) {
  const size_t first = text.find_first_not_of(' ');
  // A text made only of spaces becomes empty, which leads RecordLabel toward a counted entry.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// "ABC (F12)", "ABC", "F12" or "" for a master record that cannot be listed.
std::string RecordLabel(const std::string& symbol, const std::string& name, int32_t fileNumber) {
  std::string label = symbol.empty() ? name : symbol;
  // "ABC" with 12 gives "ABC (F12)", an empty symbol and name with 12 give "F12", and a number of
  // 0 or less leaves only the symbol, or the name when there is no symbol.
  if (fileNumber > 0) label += (label.empty() ? "F" : " (F") + std::to_string(fileNumber) + (label.empty() ? "" : ")");
  return label;
}

// One entry of MsDirectory::skippedRecords; `security`: the record's own
// security, where a caller may look at its data file.
MsSkippedRecord Entry(MsError code, std::string label, size_t count, const char* file = kMsMasterName,
                      const MsSecurity* security = nullptr) {
  MsSkippedRecord entry;
  entry.code = code;
  entry.label = std::move(label);
  entry.count = count;
  entry.file = file;
  // A security's fields are copied only for OnlyInEmaster and MastersDisagree entries, for callers
  // that check its data file.
  if (security != nullptr) {
    entry.symbol = security->symbol;
    entry.fileNumber = security->fileNumber;
    entry.fieldCount = security->fieldCount;
  }
  return entry;
}

}  // namespace

int MsLoadFromMasters(MsDirectory& dir, TByteSpan masterBytes, TByteSpan emasterBytes, TByteSpan xmasterBytes) {
  const TByteView master(masterBytes), emaster(emasterBytes), xmaster(xmasterBytes);
  // The count is read only when MASTER holds a whole header; otherwise no records are claimed.
  const size_t masterClaimed = master.Size() >= kMsMasterRecordSize ? masterfile::kCount.Get(master) : 0;
  const size_t masterCount = RecordsPresent(master, kMsMasterRecordSize, kMsMasterRecordSize, masterClaimed);
  std::vector<MsSkippedRecord>& skipped = dir.skippedRecords;
  skipped.clear();
  size_t unnamed = 0;  // garbled records without a symbol, name or file number
  // Records without a label are only counted, and each master pass adds one summary entry for them
  // once it finishes.
  auto skip = [&](MsError code, std::string label, const char* file = kMsMasterName) {
    if (label.empty())
      ++unnamed;
    else
      skipped.push_back(Entry(code, std::move(label), 1, file));
  };
  // A missing or short EMASTER gives 0 records, because RecordsPresent returns 0 when the header
  // is not whole.
  const size_t emasterCount =
      RecordsPresent(emaster, kMsEmasterRecordSize, kMsEmasterRecordSize, emasterfile::kCount.Get(emaster));

  // The valid EMASTER record of each file number (the first one).
  std::vector<MsSecurity> emasterRecords(emasterCount);
  std::array<int, 256> emasterByNumber;
  emasterByNumber.fill(-1);
  for (size_t i = 0; i < emasterCount; ++i) {
    const TByteView record = emaster.Record(kMsEmasterRecordSize * (i + 1), kMsEmasterRecordSize);
    // Only the first valid record for a number is indexed; invalid records and later duplicates
    // stay in emasterRecords but are never looked up.
    if (MsDecodeEmasterRecord(record, emasterRecords[i]) && emasterByNumber[emasterRecords[i].fileNumber] < 0)
      emasterByNumber[emasterRecords[i].fileNumber] = static_cast<int>(i);
  }

  std::vector<MsSecurity> list;
  // Shared by the MASTER and XMASTER passes, so each file number is listed at most once across
  // both.
  std::vector<bool> listed(65536, false);
  std::vector<bool> inMaster(256, false);  // file numbers of MASTER's records, garbled ones too
  list.reserve(masterCount);
  for (size_t i = 0; i < masterCount; ++i) {
    MsSecurity fromMaster;
    const TByteView record = master.Record(kMsMasterRecordSize * (i + 1), kMsMasterRecordSize);
    const int32_t number = masterfile::kFileNumber.GetI32(record);
    // Garbled records mark their number too, so the final pass does not also name EMASTER's record
    // under that number.
    if (number > 0 && static_cast<size_t>(number) < inMaster.size()) inMaster[static_cast<size_t>(number)] = true;
    if (!MsDecodeMasterRecord(record, fromMaster)) {
      // The label is built from the raw, trimmed fields, because the decoded ones cannot be relied
      // on.
      skip(MsError::GarbledRecord,
           RecordLabel(Trimmed(masterfile::kSymbol.GetText(record)), Trimmed(masterfile::kName.GetText(record)),
                       masterfile::kFileNumber.GetI32(record)));
      continue;
    }
    if (listed[fromMaster.fileNumber]) {  // one security per data file
      skip(MsError::SecondRecord, RecordLabel(fromMaster.symbol, fromMaster.name, fromMaster.fileNumber));
      continue;
    }
    listed[fromMaster.fileNumber] = true;
    const int e = emasterByNumber[fromMaster.fileNumber];
    // EMASTER's record is trusted only when it describes the same security.
    const bool sameSecurity = e >= 0 && (fromMaster.symbol[0] == '\0' ||
                                         std::strcmp(fromMaster.symbol, emasterRecords[e].symbol) == 0);
    if (sameSecurity) {
      // A stale EMASTER keeps old first and last dates; MASTER's win.
      MsSecurity& merged = emasterRecords[e];
      // The dates are compared in MASTER's date form, so EMASTER's value, including whatever that
      // form drops, is kept when the two agree.
      if (TmToMbfDate(merged.first) != TmToMbfDate(fromMaster.first)) merged.first = fromMaster.first;
      if (TmToMbfDate(merged.last) != TmToMbfDate(fromMaster.last)) merged.last = fromMaster.last;
      // Setting -1 marks EMASTER's record as used, so the OnlyInEmaster pass passes over it.
      emasterByNumber[fromMaster.fileNumber] = -1;
    }
    if (e >= 0 && !sameSecurity) {
      // Another security under the same data file: MASTER's is taken (the
      // stale side is EMASTER's in every real directory seen), EMASTER's
      // is named so that the choice is never silent.
      const MsSecurity& other = emasterRecords[e];
      MsSkippedRecord named = Entry(MsError::MastersDisagree, RecordLabel(other.symbol, other.name, 0), 1,
                                    kMsEmasterName, &other);
      named.taken = fromMaster.symbol;
      skipped.push_back(std::move(named));
      emasterByNumber[fromMaster.fileNumber] = -1;
    }
    // The merged EMASTER record is taken when it matches, since it carries fields MASTER lacks;
    // otherwise MASTER's own record is taken.
    list.push_back(std::move(sameSecurity ? emasterRecords[e] : fromMaster));
  }

  // A claim of 10 with 7 records present gives one counted entry of 3.
  if (masterClaimed > masterCount) skipped.push_back(Entry(MsError::BeyondFile, {}, masterClaimed - masterCount));
  if (unnamed > 0) skipped.push_back(Entry(MsError::GarbledRecord, {}, unnamed));

  // XMASTER is used only when its header is whole and its magic matches; otherwise it is ignored
  // and no entries are added.
  if (xmaster.Size() >= kMsXmasterRecordSize && xmasterfile::kMagic.Get(xmaster) == kMsXmasterMagic) {
    const size_t xmasterClaimed = xmasterfile::kCount.Get(xmaster);
    const size_t xmasterCount = RecordsPresent(xmaster, kMsXmasterRecordSize, kMsXmasterRecordSize, xmasterClaimed);
    // Reset so that XMASTER's unnamed records get their own summary entry.
    unnamed = 0;
    for (size_t i = 0; i < xmasterCount; ++i) {
      MsSecurity record;
      const TByteView bytes = xmaster.Record(kMsXmasterRecordSize * (i + 1), kMsXmasterRecordSize);
      if (!MsDecodeXmasterRecord(bytes, record)) {
        skip(MsError::GarbledRecord,
             RecordLabel(Trimmed(xmasterfile::kSymbol.GetText(bytes)), Trimmed(xmasterfile::kName.GetText(bytes)),
                         xmasterfile::kFileNumber.GetI32(bytes)),
             kMsXmasterName);
        continue;
      }
      // A number already listed by MASTER or an earlier XMASTER record is left out; XMASTER
      // records are never checked against EMASTER.
      if (listed[record.fileNumber]) {
        skip(MsError::SecondRecord, RecordLabel(record.symbol, record.name, record.fileNumber), kMsXmasterName);
        continue;
      }
      listed[record.fileNumber] = true;
      list.push_back(std::move(record));
    }
    if (xmasterClaimed > xmasterCount)
      skipped.push_back(Entry(MsError::BeyondFile, {}, xmasterClaimed - xmasterCount, kMsXmasterName));
    if (unnamed > 0) skipped.push_back(Entry(MsError::GarbledRecord, {}, unnamed, kMsXmasterName));
  }

  // EMASTER's securities under file numbers that no master lists (nor a
  // garbled MASTER record, named already) are not converted (EMASTER alone
  // is not trusted), but they are named, with what the caller needs to tell
  // whether their data files hold prices.
  for (size_t i = 0; i < emasterCount; ++i) {
    const MsSecurity& e = emasterRecords[i];
    // The index check passes only the first valid record for a number that MASTER did not use;
    // numbers that XMASTER listed or that MASTER holds garbled are passed over too.
    if (e.fileNumber == 0 || emasterByNumber[e.fileNumber] != static_cast<int>(i) || listed[e.fileNumber] ||
        inMaster[e.fileNumber])
      continue;
    skipped.push_back(Entry(MsError::OnlyInEmaster, RecordLabel(e.symbol, e.name, e.fileNumber), 1, kMsEmasterName, &e));
  }

  // Starts at the lower of the two headers' last file numbers, then rises to the highest listed
  // number: headers 20 and 25 with a top listed number of 30 give 30, and with a top of 10 give
  // 20.
  int32_t highest = static_cast<int32_t>(std::min(masterfile::kLastFileNumber.Get(master), emasterfile::kLastFileNumber.Get(emaster)));
  for (size_t i = 0; i < list.size(); ++i) {
    // Record numbers start at 1 and follow list order, MASTER's securities first and then
    // XMASTER's.
    list[i].recordNumber = static_cast<int32_t>(i + 1);
    highest = std::max(highest, list[i].fileNumber);
  }
  dir.securities = std::move(list);
  dir.securityCount = static_cast<int32_t>(dir.securities.size());
  // Every listed security was started with inUse set, so all of them count as active.
  dir.activeCount = dir.securityCount;
  dir.lastFileNumber = highest;
  // Different from the stamp in EMASTER's header (MASTER's where there is
  // no EMASTER).
  MsNewStamp(dir, emaster.Size() >= kMsEmasterRecordSize ? emasterfile::kStamp.Get(emaster) : masterfile::kStamp.Get(master));
  // Always succeeds; every problem found in the masters is recorded in skippedRecords instead.
  return 1;
}

}  // namespace vz
