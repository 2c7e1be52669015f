#pragma once
// An operator scenario: a text of one command per line, read by `markui-station run`.
// The language is described in docs/scenarios.md. Parsing checks every line's command and
// the number and form of its words before anything runs, so a typo fails at once with its
// line number instead of half-way through a run.

#include <string>
#include <string_view>
#include <vector>

struct SScenarioStep {
    int line = 0;                   // 1-based line number in the scenario text
    std::string text;               // the line as written, without comment and blanks
    std::string verb;               // first word: "click", "expect", ...
    std::vector<std::string> args;  // the remaining words, quotes and escapes resolved
    int withinMs = -1;              // "within MS" of a wait, -1 when not given
};

class CScenario {
public:
    static constexpr int kDefaultWaitMs = 5000;

    // Parses a whole scenario. Returns true when every line is valid; otherwise false, and
    // Error() says "line N: why". Steps() holds the lines parsed so far.
    bool Parse(std::string_view text);

    const std::vector<SScenarioStep>& Steps() const { return m_steps; }
    const std::string& Error() const { return m_error; }

    // Splits one line into words: blanks separate words, double quotes hold blanks, and
    // inside quotes \" \\ \n \r \t and \xHH escapes are resolved; a "#" beginning a word
    // (but not "#N", an entry index) starts a comment (its offset goes to *contentEnd, the
    // line's length when there is none).
    // Returns false with `error` set on an unterminated quote or a bad escape.
    static bool SplitWords(std::string_view line, std::vector<std::string>& words,
                           std::string& error, size_t* contentEnd = nullptr);

    // Reads a whole non-negative or negative decimal number (a leading "0x" reads hex).
    // Returns false when `word` is not entirely a number.
    static bool ReadNumber(const std::string& word, long long& value);
    // Reads a time-scale factor: a whole decimal number above 0 and at most 100.
    static bool ReadTimeScale(const std::string& word, double& factor);

private:
    bool CheckStep(SScenarioStep& step, std::string& why) const;

    std::vector<SScenarioStep> m_steps;
    std::string m_error;
};
