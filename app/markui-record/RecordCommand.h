#pragma once
// The command line of markui-record, which reads a station's production record without the
// station:
//   markui-record [--home DIR] export [--from TIME] [--to TIME] [--card CARD-ID]
//                 [--document PATH] [--result finished|stopped|error] [--text WORDS]
//                 [--latest N] [--output FILE]
//   markui-record [--home DIR] sample COUNT
// export writes the records the filters pick as CSV (oldest first; --latest N: the newest N)
// to the standard output or FILE. sample adds COUNT made-up records, for trying the filters
// on a new station. TIME is UTC: "2024-05-01", "2024-05-01T12:00" or "...:30.250Z".

#include <string>
#include <vector>

#include "record/RecordStore.h"

struct SRecordCommand {
    enum class Verb { Export, Sample };
    std::string home = "station";
    Verb verb = Verb::Export;
    SRecordFilter filter;
    std::string output;  // empty: the standard output
    int sampleCount = 0;
};

// Reads the arguments after the program name. Returns "" when valid, otherwise what is wrong.
std::string ParseRecordCommand(const std::vector<std::string>& args, SRecordCommand& command);

// The production record's file in a station folder: "<home>/Record/production.db".
std::string RecordPathOf(const std::string& home);

// Adds count made-up records at station "sample" to store, ending now. False on a failure.
bool AddSampleRecords(CRecordStore& store, int count);
