#include "console/ActionLimits.h"

#include <gtest/gtest.h>

using nlohmann::json;

// A number sent as text would skip the range and whole-number rules: the panels read text as
// what the operator typed and cut it to fit.
TEST(ActionLimits, AFieldThatTakesANumberTakesOnlyANumber) {
    const json input = {{"kind", "panel"}, {"panel", "simulator"}, {"action", "input"}};
    auto with = [&](const char* field, json value) {
        json action = input;
        action[field] = std::move(value);
        return action;
    };
    const struct {
        json action;
        std::string error;
    } cases[] = {
        {with("bit", "3.7"), "field \"bit\" takes a number"},
        {with("bit", 3.7), "field \"bit\" takes a whole number"},
        {with("call", "1e12"), "field \"call\" takes a number"},
        {with("call", 1e12), "field \"call\" takes a whole number"},
        {with("value", true), "field \"value\" takes a number"},
        {with("code", nullptr), "field \"code\" takes a number"},
        {with("row", json::array({1})), "field \"row\" takes a number"},
        {with("index", "2"), "field \"index\" takes a number"},
        {with("question", "1"), "field \"question\" takes a number"},
        {with("bit", 3), ""},
        {with("value", 0), ""},
        // A window or a control may be named instead of numbered.
        {with("window", "CDlgMarkMgr"), ""},
        {with("control", "IDC_EDIT_SPEED"), ""},
        {with("card", "CARD-A"), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            CheckActionFields(c.action).substr(0, c.error.size() + (c.error.empty() ? 99 : 0)),
            c.error)
            << c.action.dump();
    }
    json scale = {{"kind", "panel"}, {"panel", "simulator"}, {"action", "timescale"}};
    scale["value"] = "2.5";
    EXPECT_EQ(CheckActionFields(scale), "field \"value\" takes a number");
    scale["value"] = 2.5;
    EXPECT_EQ(CheckActionFields(scale), "");
}
