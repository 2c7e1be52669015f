// A language table of the simulated host: language keys to operator texts, read from a UTF-8
// file in the station's "lang" folder. The file format is described in docs/sim-app.md.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace sim {

using LangTable = std::map<std::wstring, std::wstring>;

// Parses the text of a language file. Returns true and fills `table` when the text is a whole,
// well-formed language file; otherwise returns false, leaves `table` empty and puts a message
// naming the line and the fault into `error` (for example "line 7: entry without '='").
bool ParseLangTable(const std::string& utf8, LangTable& table, std::wstring& error);

// Writes a table in the file format ParseLangTable reads (keys sorted).
std::string FormatLangTable(const LangTable& table);

// The English table compiled into the program: the fall-back when no language file can be read.
// It is BuiltinEnglishText parsed; empty only if that text were not a valid language file.
const LangTable& BuiltinEnglishTable();

// The bytes of sim/sample/lang/en.txt as the build found them (generated at build time).
std::string_view BuiltinEnglishText();

}  // namespace sim
