/*
 * Turns the program's arguments into a command, names the database file inside a home folder and
 * makes up sample records. Parsing takes the leading home options, then the verb, then either one
 * count or pairs of option and value, with an index moving along as each piece is used. Problems
 * come back as sentences and an empty string means success. After a problem the command may be
 * half filled, so the returned text has to be looked at first.
 */
#include "app/markui-record/RecordCommand.h"

#include <cstdio>

namespace {

// The value after an option, or an error when it is missing.
bool TakeValue(const std::vector<std::string>& args, std::size_t& i, std::string& value,
               std::string& error) {
    if (i + 1 >= args.size()) {
        error = args[i] + " needs a value";
        return false;
    }
    // Leaves i on the value, so the caller's loop steps to the next option and this option's name
    // is at args[i - 1].
    value = args[++i];
    return true;
}

bool ParseCount(const std::string& text, int& count) {
    // At most nine digits: 999999999 still fits an int, so stoi cannot overflow, and signs or
    // blanks are refused before it.
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    count = std::stoi(text);
    return count > 0;
}

// Each branch overwrites its field, so an option given twice keeps the later value.
std::string ParseFilterOption(const std::string& option, const std::string& value,
                              SRecordCommand& command) {
    SRecordFilter& filter = command.filter;
    if (option == "--from" || option == "--to") {
        const auto time = ParseUtcText(value);
        if (!time) {
            return option + " " + value + ": not a UTC time like 2024-05-01 or 2024-05-01T12:00";
        }
        (option == "--from" ? filter.fromUtcMs : filter.toUtcMs) = *time;
    } else if (option == "--card") {
        filter.card = value;
    } else if (option == "--document") {
        filter.document = value;
    } else if (option == "--result") {
        filter.result = ResultFromWord(value);
        if (!filter.result) {
            return "--result " + value + ": finished, stopped or error";
        }
    } else if (option == "--text") {
        filter.text = value;
    } else if (option == "--latest") {
        int count = 0;
        if (!ParseCount(value, count)) {
            return "--latest " + value + ": a number of records from 1";
        }
        filter.limit = static_cast<std::size_t>(count);
    } else if (option == "--output") {
        command.output = value;
    } else {
        return "unknown option " + option;
    }
    return {};
}

}  // namespace

std::string ParseRecordCommand(const std::vector<std::string>& args, SRecordCommand& command) {
    command = SRecordCommand();
    std::size_t i = 0;
    std::string error;
    for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
        if (args[i] != "--home") {
            return "unknown option " + args[i];
        }
        if (!TakeValue(args, i, command.home, error)) {
            return error;
        }
    }
    if (i >= args.size()) {
        return "no command (export or sample)";
    }
    const std::string verb = args[i++];
    if (verb == "sample") {
        // The size check comes first, so args[i] is read only when exactly one argument follows.
        if (i + 1 != args.size() || !ParseCount(args[i], command.sampleCount)) {
            return "sample takes one number of records from 1";
        }
        command.verb = SRecordCommand::Verb::Sample;
        return {};
    }
    if (verb != "export") {
        return "unknown command " + verb;
    }
    for (; i < args.size(); ++i) {
        std::string value;
        // The value is taken before the option's name is checked, so a lone --bogus at the end is
        // told that it needs a value.
        if (!TakeValue(args, i, value, error)) {
            return error;
        }
        const std::string problem = ParseFilterOption(args[i - 1], value, command);
        if (!problem.empty()) {
            return problem;
        }
    }
    // A log reads oldest first; --latest asks for the newest, still shown oldest first.
    command.filter.newestFirst = command.filter.limit > 0;
    return {};
}

std::string RecordPathOf(const std::string& home) {
    return home + "/Record/production.db";
}

bool AddSampleRecords(CRecordStore& store, int count) {
    const char* cards[][2] = {{"SIM-CARD-1", "Head A"}, {"SIM-CARD-2", "Head B"}};
    const std::int64_t now = NowUtcMs();
    std::vector<SPartRecord> records;
    for (int i = 0; i < count; ++i) {
        SPartRecord record;
        record.id = NewRecordId();
        record.station = "sample";
        record.cardId = cards[i % 2][0];
        record.cardAlias = cards[i % 2][1];
        record.paramSet = "Default";
        record.docPath = "station/docs/sample.orz";
        record.docTitle = "sample.orz";
        char serial[16];
        // The longest int has ten digits, so with LOT- and the terminator this needs at most 15
        // characters.
        std::snprintf(serial, sizeof serial, "LOT-%04d", i + 1);
        record.texts = {{"serial", serial}};
        record.parts = 1;
        // Ends lie a minute apart and rise with i: for a count of 3 they are 3, 2 and 1 minutes
        // before now. The cast widens the product, which would overflow an int from 35792 records.
        record.endUtcMs = now - static_cast<std::int64_t>(count - i) * 60000;
        record.startUtcMs = record.endUtcMs - 2000;
        // One record in ten is stopped: i = 9 (LOT-0010), then i = 19.
        record.result = i % 10 == 9 ? RunResult::Stopped : RunResult::Finished;
        records.push_back(std::move(record));
    }
    return store.Add(records, false);
}
