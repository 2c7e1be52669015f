#pragma once
// Shared by the record tests: a fresh folder per test and records made to order.

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "record/PartRecord.h"

class RecordFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_folder = std::filesystem::temp_directory_path() /
                   ("markui-record-" + std::to_string(getpid()) + "-" + info->test_suite_name() +
                    "-" + info->name());
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    std::string DbPath() const { return (m_folder / "Record" / "production.db").string(); }

    std::filesystem::path m_folder;
};

// A finished control-bar run of one part on card "SIM-CARD-1" marking serial, ending at endMs.
inline SPartRecord MadeRecord(const std::string& serial, std::int64_t endMs,
                              const std::string& card = "SIM-CARD-1") {
    SPartRecord record;
    record.id = NewRecordId();
    record.station = "line-3";
    record.cardId = card;
    record.cardAlias = card == "SIM-CARD-1" ? "Head A" : "Head B";
    record.paramSet = "Steel 20W";
    record.docPath = "/station/docs/plate.orz";
    record.docTitle = "plate.orz";
    record.texts = {{"serial", serial}, {"date", "2024-05-01"}};
    record.parts = 1;
    record.startUtcMs = endMs - 1500;
    record.endUtcMs = endMs;
    return record;
}
