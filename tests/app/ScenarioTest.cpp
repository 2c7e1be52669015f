/*
 * Pins down the text format of scenario scripts: how a line is cut into words, how those words
 * become steps, and what a bad line is told. Parse either succeeds and leaves its result in
 * Steps(), or fails and leaves one message in Error(), so the tests look at the side that matches
 * the outcome. The refusals are compared as whole strings, usage text included, so rewording a
 * message means changing its case here as well.
 */
#include "app/markui-station/Scenario.h"

#include <gtest/gtest.h>

TEST(Scenario, SplitsWordsWithQuotesEscapesAndComments) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    // A # inside quotes is plain text. Outside them, #2 stays a word while #next begins a comment
    // and is dropped. The escaped case comes out as seven characters: A, CR, LF, B, A (from \x41),
    // a quote and a backslash. A pair of empty quotes still counts as a word, and a line with
    // nothing but a comment succeeds with no words.
    const Case cases[] = {
        {"click CDlgMarkMcd 1001", {"click", "CDlgMarkMcd", "1001"}},
        {"  type 300 1005 \"two words\"  # a comment", {"type", "300", "1005", "two words"}},
        {"expect file a.txt \"A\\r\\nB\\x41\\\"\\\\\"",
         {"expect", "file", "a.txt", "A\r\nB\x41\"\\"}},
        {"answer \"# not a comment\" yes", {"answer", "# not a comment", "yes"}},
        {"type W 1 \"\"", {"type", "W", "1", ""}},
        {"choose W 1 #2 #next", {"choose", "W", "1", "#2"}},
        {"\t# only a comment", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words;
        std::string error;
        EXPECT_TRUE(CScenario::SplitWords(c.line, words, error)) << c.line << ": " << error;
        EXPECT_EQ(words, c.words) << c.line;
    }
    std::vector<std::string> words;
    std::string error;
    EXPECT_FALSE(CScenario::SplitWords("type W 1 \"open", words, error));
    EXPECT_EQ(error, "unterminated quote");
    // An unknown escape and a \x with a single hex digit are refused rather than taken literally.
    EXPECT_FALSE(CScenario::SplitWords("type W 1 \"\\q\"", words, error));
    EXPECT_FALSE(CScenario::SplitWords("type W 1 \"\\x4\"", words, error));
}

TEST(Scenario, ParsesStepsWithLineNumbersAndWaitBounds) {
    CScenario scenario;
    // The input mixes CRLF and LF endings, and its last line has no ending at all.
    ASSERT_TRUE(
        scenario.Parse("# pens\r\n"
                       "card SIM-A 6 \"Left head\"\r\n"
                       "\r\n"
                       "wait open CDlgMarkMcd within 2000  # the bar\r\n"
                       "wait card SIM-A state 4\n"
                       "expect cell CDlgMarkMgr 1011 0 1 \"Pen 1\"\n"
                       "list 136 1011 2 0 right"))
        << scenario.Error();
    const auto& steps = scenario.Steps();
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[0].line, 2);
    EXPECT_EQ(steps[0].args, (std::vector<std::string>{"SIM-A", "6", "Left head"}));
    EXPECT_EQ(steps[1].line, 4);
    // The text kept for a step has lost its trailing comment and the blanks before it.
    EXPECT_EQ(steps[1].text, "wait open CDlgMarkMcd within 2000");
    // The verb and the closing "within 2000" are both taken out of the arguments; the bound goes
    // to withinMs.
    EXPECT_EQ(steps[1].args, (std::vector<std::string>{"open", "CDlgMarkMcd"}));
    EXPECT_EQ(steps[1].withinMs, 2000);
    // -1 marks a wait that names no bound, which keeps it apart from a valid bound of 0.
    EXPECT_EQ(steps[2].withinMs, -1);
    EXPECT_EQ(steps[4].verb, "list");
    EXPECT_EQ(steps[4].line, 7);
}

// A UTF-8 byte-order mark, as editors on other systems write it, does not spoil line 1.
TEST(Scenario, ReadsAFileThatBeginsWithAByteOrderMark) {
    CScenario scenario;
    // The t ends the \xBF escape in this literal. A first word starting with a to f or a digit
    // would be swallowed by the escape, and the literal would have to be split.
    ASSERT_TRUE(scenario.Parse("\xEF\xBB\xBFtimescale 0.5\nlang en")) << scenario.Error();
    ASSERT_EQ(scenario.Steps().size(), 2u);
    EXPECT_EQ(scenario.Steps()[0].verb, "timescale");
}

TEST(Scenario, RefusesBadLinesNamingTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    // In "wait within 10" the bound is no expectation, so the line counts as having missing words.
    // The last case shows that a line holding only the byte-order mark is still counted.
    const Case cases[] = {
        {"clik W 1", "line 1: unknown command \"clik\""},
        {"\nclick W", "line 2: missing words; use: click WINDOW CONTROL"},
        {"click W 1 2", "line 1: too many words; use: click WINDOW CONTROL"},
        {"click W IDC_EDIT_SPEEED",
         "line 1: no resource is named \"IDC_EDIT_SPEEED\"; use: click WINDOW CONTROL"},
        {"menu W Edit",
         "line 1: \"Edit\" is no command id or resource name; use: menu WINDOW ITEM"},
        {"check W 1 3", "line 1: \"3\" must be 0, 1 or 2; use: check WINDOW CONTROL 0|1|2"},
        {"door A yes", "line 1: \"yes\" must be 0 or 1; use: door CARD 0|1"},
        {"expect colour W 1", "line 1: unknown expectation \"colour\""},
        {"expect text W 1", "line 1: missing words; use: expect text WINDOW CONTROL TEXT"},
        {"expect card A speed 3",
         "line 1: use: expect card CARD state|count|offline N | "
         "expect card CARD output PORT N"},
        {"expect lines out.txt", "line 1: missing words; use: expect lines PATH LINE..."},
        {"wait open W within soon",
         "line 1: \"within\" needs a time in milliseconds (0 to "
         "3600000)"},
        {"wait within 10",
         "line 1: missing words; use: wait open|close WINDOW | wait "
         "EXPECTATION [within MS]"},
        {"type W 1 \"x", "line 1: unterminated quote"},
        {"timescale fast",
         "line 1: \"fast\" is no time scale (a factor above 0 and at most 100); use: timescale "
         "FACTOR"},
        {"timescale 0",
         "line 1: \"0\" is no time scale (a factor above 0 and at most 100); use: "
         "timescale FACTOR"},
        {"\xEF\xBB\xBF\nclik W 1", "line 2: unknown command \"clik\""},
    };
    for (const Case& c : cases) {
        CScenario scenario;
        EXPECT_FALSE(scenario.Parse(c.text)) << c.text;
        EXPECT_EQ(scenario.Error(), c.error) << c.text;
    }
}

TEST(Scenario, ReadsNumbers) {
    long long value = 0;
    EXPECT_TRUE(CScenario::ReadNumber("-12", value));
    EXPECT_EQ(value, -12);
    EXPECT_TRUE(CScenario::ReadNumber("0x1F", value));
    EXPECT_EQ(value, 31);
    // The whole text has to be the number: no leading blank, no trailing letter, no bare 0x. The
    // last entry has twenty digits and does not fit a long long, so it is refused instead of
    // clamped.
    for (const char* bad : {"", "12a", " 1", "0x", "99999999999999999999"}) {
        EXPECT_FALSE(CScenario::ReadNumber(bad, value)) << bad;
    }
}
