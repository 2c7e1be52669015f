#pragma once
// The production record as CSV (RFC 4180: comma separated, CRLF line ends, fields quoted when
// they hold a comma, a quote or a line end), one line per record after a header line, in the
// order of the filter. Spreadsheets open it as it is.

#include <cstdint>
#include <ostream>
#include <string>

#include "record/RecordStore.h"

// The header line's field names, comma separated.
std::string RecordCsvHeader();
// One record as a CSV line, without its line end. Its marked texts are one field:
// "name=text" pairs separated by "; " (a text without a name is itself).
std::string RecordCsvLine(const SPartRecord& record);

// Writes the header and every record the filter picks to out. The number of records written,
// or -1 when the store failed (its LastError says why) or out did.
std::int64_t ExportRecordCsv(CRecordStore& store, const SRecordFilter& filter, std::ostream& out);
