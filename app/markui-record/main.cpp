// markui-record: exports a station's production record as CSV, with the filters of the
// console's production page (RecordCommand.h). It only reads, so it may run beside a station.
// Exit status: 0 done, 1 the record cannot be read or the output written, 2 bad usage.

#include <fstream>
#include <iostream>

#include "app/markui-record/RecordCommand.h"
#include "record/RecordCsv.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFile = 1;
constexpr int kExitUsage = 2;
constexpr const char* kUsage =
    "usage: markui-record [--home DIR] export [--from TIME] [--to TIME] [--card CARD] "
    "[--document DOC] [--result finished|stopped|error] [--text WORDS] [--latest N] "
    "[--output FILE]\n"
    "       markui-record [--home DIR] sample COUNT";

// Hands the code back, so a caller can report and return in one statement.
int Fail(int code, const std::string& message) {
    std::cerr << "markui-record: " << message << '\n';
    return code;
}

// Opens the record before the output, so a record that cannot be opened leaves an existing output
// file untouched. With a limit the records are held in memory to be turned round; without one
// ExportRecordCsv writes to the stream.
int Export(const SRecordCommand& command) {
    CRecordStore store;
    if (!store.Open(RecordPathOf(command.home), CRecordStore::Mode::ReadOnly)) {
        return Fail(kExitFile, store.LastError());
    }
    std::ofstream file;
    if (!command.output.empty()) {
        // Binary mode keeps the CSV line ends as written on platforms that translate newlines;
        // trunc replaces what the file held.
        file.open(command.output, std::ios::binary | std::ios::trunc);
        if (!file) {
            return Fail(kExitFile, "cannot write " + command.output);
        }
    }
    std::ostream& out = command.output.empty() ? std::cout : file;
    SRecordFilter filter = command.filter;
    if (filter.limit > 0) {
        // The newest N, written oldest first like the rest of the export.
        std::vector<SPartRecord> records = store.Query(filter);
        out << RecordCsvHeader() << "\r\n";
        // The parser sets newestFirst along with the limit, so walking backwards gives oldest
        // first.
        for (auto it = records.rbegin(); it != records.rend(); ++it) {
            out << RecordCsvLine(*it) << "\r\n";
        }
        // Pushes out buffered text, so that a write failing only now still shows in the stream's
        // state below.
        out.flush();
        return out ? kExitOk : Fail(kExitFile, "cannot write the records");
    }
    if (ExportRecordCsv(store, filter, out) < 0) {
        // When the store has no error to tell, the output is named as the cause.
        return Fail(kExitFile,
                    store.LastError().empty() ? "cannot write the records" : store.LastError());
    }
    return kExitOk;
}

int Sample(const SRecordCommand& command) {
    CRecordStore store;
    if (!store.Open(RecordPathOf(command.home), CRecordStore::Mode::ReadWrite)) {
        return Fail(kExitFile, store.LastError());
    }
    // A notice does not stop the command: it goes to the error stream and the records are still
    // added.
    if (!store.Notice().empty()) {
        std::cerr << "markui-record: " << store.Notice() << '\n';
    }
    if (!AddSampleRecords(store, command.sampleCount)) {
        return Fail(kExitFile, store.LastError());
    }
    std::cout << "added " << command.sampleCount << " sample records to "
              << RecordPathOf(command.home) << '\n';
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to run before the first output, as its effect on streams already used is
    // implementation-defined.
    std::ios::sync_with_stdio(false);
    SRecordCommand command;
    const std::string problem =
        ParseRecordCommand(std::vector<std::string>(argv + 1, argv + argc), command);
    if (!problem.empty()) {
        std::cerr << "markui-record: " << problem << '\n' << kUsage << '\n';
        return kExitUsage;
    }
    return command.verb == SRecordCommand::Verb::Export ? Export(command) : Sample(command);
}
