/*
 * Turns a scenario's text into checked steps, one for each line that holds a command. Parse cuts
 * the text into lines, SplitWords cuts a line into words, and CheckStep looks the verb up in a
 * table and walks the words along the form found there. The words of an expect or a wait are
 * checked once more against a second table. The first bad line ends the parse with its number and
 * the reason, and the steps before it stay. Some words are only taken as text here, and the runner
 * judges them when the step runs.
 */
#include "app/markui-station/Scenario.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "res/ResourceNames.h"

namespace {

// The shape of one command: its words after the verb (or after verb and sub-command).
// Letters in `form`: W window, C control (id, resource name or caption), I menu command (id
// or resource name), N number, B 0/1, T 0/1/2, F a time-scale
// factor (above 0, at most 100), S any word, K keys, '?' makes the rest
// optional, '*' any number of further words.
struct SCommandForm {
    const char* name;
    // One letter stands for one word, read from left to right: "SN?S" takes two or three words,
    // the second of them a number.
    const char* form;
    // Goes into error texts after "use: ", and has to be kept in step with the form by hand.
    const char* usage;
};

// A row here only lets a line parse; the runner needs a branch for the verb as well. Choices such
// as left|right|double or once|always have the letter S, so a wrong one passes here and fails when
// the step runs.
constexpr SCommandForm kCommands[] = {
    {"card", "SN?S", "card ID TYPE [ALIAS]"},
    {"lang", "S", "lang zh|en"},
    {"timescale", "F", "timescale FACTOR"},
    {"open", "S", "open DOCUMENT"},
    {"select", "S", "select DOCUMENT"},
    {"close", "S", "close DOCUMENT"},
    {"click", "WC", "click WINDOW CONTROL"},
    {"check", "WCT", "check WINDOW CONTROL 0|1|2"},
    {"type", "WCS", "type WINDOW CONTROL TEXT"},
    {"choose", "WCS", "choose WINDOW CONTROL TEXT|#INDEX"},
    {"list", "WCNN?S", "list WINDOW CONTROL ROW COLUMN [left|right|double]"},
    {"menu", "WI", "menu WINDOW ITEM"},
    {"key", "WK", "key WINDOW KEY (e.g. F2, Esc, Enter, Up, Ctrl+O)"},
    {"send", "WS?SS", "send WINDOW MESSAGE [WPARAM [LPARAM]]"},
    {"answer", "SS", "answer TEXT ok|cancel|yes|no"},
    {"answer-file", "SS", "answer-file TEXT PATH|cancel"},
    {"input", "SNB", "input CARD BIT 0|1"},
    {"door", "SB", "door CARD 0|1"},
    {"ready", "SB?S", "ready CARD 0|1 [MESSAGE]"},
    {"offline", "SB", "offline CARD 0|1"},
    {"fail-download", "SNN?S", "fail-download CARD CODE CALL [once|always]"},
    {"wait", "S*", "wait open|close WINDOW | wait EXPECTATION [within MS]"},
    {"expect", "S*", "expect WHAT ..."},
    {"dump", "W", "dump WINDOW"},
};

// What `expect` (and `wait` on an expectation) can check.
constexpr SCommandForm kExpectations[] = {
    {"open", "W", "expect open WINDOW"},
    {"closed", "W", "expect closed WINDOW"},
    {"caption", "WS", "expect caption WINDOW TEXT"},
    {"text", "WCS", "expect text WINDOW CONTROL TEXT"},
    {"check", "WCT", "expect check WINDOW CONTROL 0|1|2"},
    {"enabled", "WCB", "expect enabled WINDOW CONTROL 0|1"},
    {"visible", "WCB", "expect visible WINDOW CONTROL 0|1"},
    {"cell", "WCNNS", "expect cell WINDOW CONTROL ROW COLUMN TEXT"},
    {"rows", "WCN", "expect rows WINDOW CONTROL COUNT"},
    {"file", "SS", "expect file PATH BYTES"},
    {"lines", "S*", "expect lines PATH LINE..."},
    {"log", "S", "expect log TEXT"},
    {"setting", "SSSS", "expect setting PATH SECTION KEY VALUE|>N"},
    {"card", "SS?SS", "expect card CARD state|count|offline N | expect card CARD output PORT N"},
    {"metric", "SS", "expect metric SERIES VALUE|>N"},
};

// Returns a pointer into the table, or nullptr for a name it does not hold. Case counts: "Click"
// is not "click".
const SCommandForm* FindForm(const SCommandForm* begin, const SCommandForm* end,
                             const std::string& name) {
    auto found = std::find_if(begin, end, [&](const SCommandForm& f) { return name == f.name; });
    return found == end ? nullptr : found;
}

// Refuses "Ctrl+" and "+F2", which would leave the runner's ReadKeys an empty key or modifier. The
// test for an empty word comes first because back() and front() need a character.
bool IsKeyName(const std::string& word) {
    // Modifiers joined by '+', then one key; the runner checks the key's name.
    return !word.empty() && word.back() != '+' && word.front() != '+';
}

// Checks `words` against `form`; returns "" when they fit, else why not.
std::string CheckForm(const SCommandForm& command, const std::vector<std::string>& words) {
    const std::string form = command.form;
    size_t index = 0;
    bool optional = false;
    for (char letter : form) {
        if (letter == '?') {
            optional = true;
            continue;
        }
        // Ends the check with success, so '*' has to be the last letter. Letters before it still
        // count: "S*" refuses a line with no word at all, which lets CheckStep read args[0].
        if (letter == '*') {
            return "";
        }
        // The flag stays set for the letters that follow: with "WS?SS" two, three or four words
        // fit, while a single one is reported as too few.
        if (index >= words.size()) {
            return optional ? "" : std::string("missing words; use: ") + command.usage;
        }
        const std::string& word = words[index];
        // Both only receive what the readers below parse and are then dropped; the step keeps its
        // words as text and the runner converts them again.
        long long number = 0;
        double factor = 0;
        // A word written as a resource name must be one: a misspelt name fails here, not
        // half-way through the run as a caption nobody has.
        const bool named = letter == 'W' || letter == 'C' || letter == 'I';
        if (named && markui::LooksLikeResourceName(word) && !markui::FindResourceName(word)) {
            return "no resource is named \"" + word + "\"; use: " + command.usage;
        }
        switch (letter) {
            case 'I':
                // A word that looks like a resource name has already been found by the test above,
                // so only a word of another look must be a number.
                if (!markui::LooksLikeResourceName(word) && !CScenario::ReadNumber(word, number)) {
                    return "\"" + word +
                           "\" is no command id or resource name; use: " + command.usage;
                }
                break;
            case 'N':
                if (!CScenario::ReadNumber(word, number)) {
                    return "\"" + word + "\" is not a number; use: " + command.usage;
                }
                break;
            case 'B':
                if (word != "0" && word != "1") {
                    return "\"" + word + "\" must be 0 or 1; use: " + command.usage;
                }
                break;
            case 'T':
                if (word != "0" && word != "1" && word != "2") {
                    return "\"" + word + "\" must be 0, 1 or 2; use: " + command.usage;
                }
                break;
            case 'F':
                if (!CScenario::ReadTimeScale(word, factor)) {
                    return "\"" + word +
                           "\" is no time scale (a factor above 0 and at most 100); use: " +
                           command.usage;
                }
                break;
            case 'K':
                if (!IsKeyName(word)) {
                    return "\"" + word + "\" is no key; use: " + command.usage;
                }
                break;
            default:  // W, C and S: any word
                break;
        }
        ++index;
    }
    // Also catches a caption whose quotes were forgotten: click MAIN Save as gives three words
    // where "WC" takes two.
    if (index < words.size()) {
        return std::string("too many words; use: ") + command.usage;
    }
    return "";
}

// Gives 0 to 15 for either case of letter and -1 for other characters.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

bool CScenario::ReadNumber(const std::string& word, long long& value) {
    if (word.empty()) {
        return false;
    }
    // The base is chosen here and not left to strtoll, so "010" is ten and not octal eight. With a
    // sign before the prefix, as in "-0x10", base 10 applies, reading stops at the x and the word
    // is refused.
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    const char* start = word.c_str();
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(start, &end, hex ? 16 : 10);
    const bool blank = std::isspace(static_cast<unsigned char>(word[0])) != 0;
    // strtoll stops at the first character it cannot use, so end shows whether the whole word was
    // read: "12a" fails. errno catches values outside long long, and blank refuses the leading
    // blank that strtoll would skip. Except for an empty word, value is written even when the
    // answer is false.
    return errno == 0 && end == start + word.size() && !blank;
}

bool CScenario::ReadTimeScale(const std::string& word, double& factor) {
    if (word.empty() || std::isspace(static_cast<unsigned char>(word[0])) != 0)
        return false;
    char* end = nullptr;
    errno = 0;
    factor = std::strtod(word.c_str(), &end);
    // strtod also reads "nan" and "inf"; the first fails the test against 0, the second the one
    // against 100.
    return errno == 0 && end == word.c_str() + word.size() && factor > 0.0 && factor <= 100.0;
}

bool CScenario::SplitWords(std::string_view line, std::vector<std::string>& words,
                           std::string& error, size_t* contentEnd) {
    words.clear();
    if (contentEnd != nullptr) {
        *contentEnd = line.size();
    }
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // A '#' that begins a word starts a comment, except "#N" (a combo entry's index).
        const bool digitFollows =
            i + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 1])) != 0;
        // Reached only where a word begins, so the # in a#b or inside quotes stays text.
        if (c == '#' && !digitFollows) {
            if (contentEnd != nullptr) {
                *contentEnd = i;
            }
            break;
        }
        std::string word;
        // A bare word runs to the next blank and is taken as written: backslashes stay, and a
        // quote in its middle opens nothing, so a"b c" gives the two words a"b and c".
        if (c != '"') {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                word += line[i++];
            }
            words.push_back(std::move(word));
            continue;
        }
        ++i;  // opening quote
        bool closed = false;
        while (i < line.size()) {
            const char q = line[i++];
            if (q == '"') {
                closed = true;
                break;
            }
            if (q != '\\') {
                word += q;
                continue;
            }
            // A backslash as the last character leaves closed false, and the line is reported as
            // an unterminated quote.
            if (i >= line.size()) {
                break;
            }
            const char e = line[i++];
            switch (e) {
                case '"':
                    word += '"';
                    break;
                case '\\':
                    word += '\\';
                    break;
                case 'n':
                    word += '\n';
                    break;
                case 'r':
                    word += '\r';
                    break;
                case 't':
                    word += '\t';
                    break;
                case 'x': {
                    const int high = i < line.size() ? HexDigit(line[i]) : -1;
                    const int low = i + 1 < line.size() ? HexDigit(line[i + 1]) : -1;
                    if (high < 0 || low < 0) {
                        error = "\\x needs two hex digits";
                        return false;
                    }
                    // Takes exactly two digits: \x41 gives 4 * 16 + 1 = 65, the letter A, and
                    // \x414 gives A followed by 4.
                    word += static_cast<char>(high * 16 + low);
                    i += 2;
                    break;
                }
                default:
                    error = std::string("unknown escape \\") + e;
                    return false;
            }
        }
        if (!closed) {
            error = "unterminated quote";
            return false;
        }
        // Pushed even when empty, so "" counts as a word and can stand for an empty text.
        words.push_back(std::move(word));
    }
    return true;
}

bool CScenario::CheckStep(SScenarioStep& step, std::string& why) const {
    const SCommandForm* command = FindForm(std::begin(kCommands), std::end(kCommands), step.verb);
    if (command == nullptr) {
        why = "unknown command \"" + step.verb + "\"";
        return false;
    }
    // The bound has to go before the words are checked against an expectation, or it would count
    // as two words too many. For wait open MAIN within 200, withinMs becomes 200 and args shrinks
    // to open and MAIN.
    if (step.verb == "wait") {
        // A trailing "within MS" bounds any wait.
        if (step.args.size() >= 2 && step.args[step.args.size() - 2] == "within") {
            long long ms = 0;
            if (!ReadNumber(step.args.back(), ms) || ms < 0 || ms > 3600000) {
                why = "\"within\" needs a time in milliseconds (0 to 3600000)";
                return false;
            }
            step.withinMs = static_cast<int>(ms);
            step.args.resize(step.args.size() - 2);
        }
        if (step.args.empty()) {
            why = std::string("missing words; use: ") + command->usage;
            return false;
        }
    }
    why = CheckForm(*command, step.args);
    if (!why.empty()) {
        return false;
    }
    if (step.verb != "expect" && step.verb != "wait") {
        return true;
    }
    // expect WHAT ... / wait WHAT ...: "wait open W" and "wait close W" are waits for a
    // window; any other wait waits for an expectation to hold.
    std::string what = step.args[0];
    // Only the local copy is renamed; args keeps "close", and the runner's Wait renames it again.
    // "expect close" is refused, since the table has only "closed".
    if (step.verb == "wait" && what == "close") {
        what = "closed";
    }
    const SCommandForm* expectation =
        FindForm(std::begin(kExpectations), std::end(kExpectations), what);
    if (expectation == nullptr) {
        why = "unknown expectation \"" + step.args[0] + "\"";
        return false;
    }
    const std::vector<std::string> rest(step.args.begin() + 1, step.args.end());
    why = CheckForm(*expectation, rest);
    // The form "S*" is content with the path alone, but the runner's CheckFile needs at least one
    // wanted line to look at.
    if (why.empty() && what == "lines" && rest.size() < 2) {
        why = std::string("missing words; use: ") + expectation->usage;
    }
    // "SS?SS" lets two to four words through, but just two shapes have a meaning: card C1 output 3
    // 1 has four words after "card", and card C1 state 2 has three.
    if (why.empty() && what == "card") {
        const bool output = rest.size() == 4 && rest[1] == "output";
        const bool single =
            rest.size() == 3 && (rest[1] == "state" || rest[1] == "count" || rest[1] == "offline");
        if (!output && !single) {
            why = std::string("use: ") + expectation->usage;
        }
    }
    return why.empty();
}

bool CScenario::Parse(std::string_view text) {
    m_steps.clear();
    m_error.clear();
    // Editors on other systems save UTF-8 with a byte-order mark; it is no part of line 1.
    constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
    if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom)
        text.remove_prefix(kUtf8Bom.size());
    int number = 0;
    size_t start = 0;
    // With <= an empty text, or the empty piece after a final line break, still gets one round; it
    // yields no words and ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Blank and comment lines count too, so the number matches the one an editor shows.
        ++number;
        SScenarioStep step;
        step.line = number;
        std::string why;
        std::vector<std::string> words;
        size_t contentEnd = 0;
        if (!SplitWords(line, words, why, &contentEnd)) {
            m_error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        if (words.empty()) {
            if (end == text.size()) {
                break;
            }
            continue;
        }
        // The line as written, without the comment and surrounding blanks, for the transcript.
        const std::string written(line.substr(0, contentEnd));
        const size_t first = written.find_first_not_of(" \t");
        const size_t last = written.find_last_not_of(" \t\r");
        // At least one word was found, so first and last are not npos. The cut comes from
        // contentEnd and not from a search for #, which may also stand inside quotes.
        step.text = written.substr(first, last - first + 1);
        step.verb = words[0];
        step.args.assign(words.begin() + 1, words.end());
        // Needs verb and args to be set, and may shorten args; text still shows the "within" for
        // the transcript.
        if (!CheckStep(step, why)) {
            m_error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        m_steps.push_back(std::move(step));
        if (end == text.size()) {
            break;
        }
    }
    return true;
}
