/*
 * Writes records as CSV text. ExportRecordCsv sends the header, then lets the store walk the
 * filtered records and turns each into a line through RecordCsvLine, which builds it field by
 * field with AppendField.
 */
#include "record/RecordCsv.h"

namespace {

// The names must stay in the order of the AppendField calls in RecordCsvLine; a new column has to
// be added in both places.
constexpr const char* kHeader =
    "id,seq,station,card_id,card_alias,param_set,document_path,document_title,texts,parts,start,"
    "end,duration_ms,result,error_code,origin,plan,plan_item,delivered";

void AppendField(std::string& line, const std::string& field) {
    if (!line.empty()) {
        line += ',';
    }
    // Only a field holding one of these characters is quoted, and quotes inside it are doubled:
    // a"b,c becomes "a""b,c".
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        line += field;
        return;
    }
    line += '"';
    for (const char c : field) {
        if (c == '"') {
            line += '"';
        }
        line += c;
    }
    line += '"';
}

// A text named SN with "42" and a nameless text "A" give "SN=42; A".
std::string TextsField(const std::vector<SPartText>& texts) {
    std::string field;
    for (const SPartText& text : texts) {
        if (!field.empty()) {
            field += "; ";
        }
        field += text.name.empty() ? text.text : text.name + "=" + text.text;
    }
    return field;
}

}  // namespace

std::string RecordCsvHeader() {
    return kHeader;
}

std::string RecordCsvLine(const SPartRecord& record) {
    std::string line;
    line.reserve(256);
    AppendField(line, record.id);
    AppendField(line, std::to_string(record.seq));
    AppendField(line, record.station);
    AppendField(line, record.cardId);
    AppendField(line, record.cardAlias);
    AppendField(line, record.paramSet);
    AppendField(line, record.docPath);
    AppendField(line, record.docTitle);
    AppendField(line, TextsField(record.texts));
    AppendField(line, std::to_string(record.parts));
    AppendField(line, UtcText(record.startUtcMs));
    AppendField(line, UtcText(record.endUtcMs));
    AppendField(line, std::to_string(record.DurationMs()));
    AppendField(line, ResultWord(record.result));
    AppendField(line, std::to_string(record.errorCode));
    AppendField(line, OriginWord(record.origin));
    AppendField(line, record.plan);
    // An empty field marks a record that belongs to no plan, instead of showing the default -1.
    AppendField(line, record.origin == RunOrigin::MultiFileItem ? std::to_string(record.planItem)
                                                                : std::string());
    AppendField(line, record.deliveredUtcMs ? UtcText(*record.deliveredUtcMs) : std::string());
    return line;
}

std::int64_t ExportRecordCsv(CRecordStore& store, const SRecordFilter& filter, std::ostream& out) {
    out << kHeader << "\r\n";
    const std::int64_t written = store.ForEach(filter, [&out](const SPartRecord& record) {
        out << RecordCsvLine(record) << "\r\n";
        // Hands the stream's state back to the store after each line, so a failed write is
        // reported at once.
        return static_cast<bool>(out);
    });
    // Flushing first brings a failure in buffered output to light before the stream is tested for
    // the result.
    out.flush();
    return out ? written : -1;
}
