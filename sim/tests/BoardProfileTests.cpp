#include "sim/BoardProfile.h"
#include "sim/SimMachine.h"
#include "sim/SimSuperIo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

TEST(BoardProfile, BadProfilesNameTheFileAndLine) {
    struct Case {
        const char* text;
        const char* error;
    } const cases[] = {
        {"chip = W83627HF\nthis line is bad\n", "b.board:2: expected \"key = value\""},
        {"chip = W83627HF\n\n# c\nchip = IT8712F\n", "b.board:4: duplicate key \"chip\""},
        {"chip = W83999\n", "b.board:1: chip: unknown chip \"W83999\""},
        {"chip = W83627HF\nconfig_port = 0x3F0\n", "b.board:2: config_port: must be 0x2E"},
        {"hwm_base = 0x29G\n", "b.board:1: hwm_base: \"0x29G\" is not a number"},
        {"hwm_base = 0x10000\n", "b.board:1: hwm_base: 0x10000 is out of range"},
        {"chip = W83627HF\nfan_speed = 3\n", "b.board:2: unknown key \"fan_speed\""},
        {"msr.zz = 1\n", "b.board:1: msr.zz: the MSR index"},
        {" = 4\n", "b.board:1: missing key"},
        // Two faults: the earlier line is told, whatever its kind.
        {"seed = 1\nseed = 2\nthis line is bad\n", "b.board:2: duplicate key \"seed\""},
        {"seed = 1\nthis line is bad\nseed = 2\n", "b.board:2: expected \"key = value\""},
        {"a = 1\nb = 1\nb = 2\na = 2\n", "b.board:3: duplicate key \"b\""},
        {"seed = x\nfan_speed = 3\n", "b.board:1: seed: \"x\" is not a number"},
    };
    for (const Case& c : cases) {
        try {
            sim::CSimMachine::FromText(c.text, "b.board");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const sim::ProfileError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u)
                << "got: " << e.what() << "\nwanted: " << c.error;
        }
    }
}

TEST(BoardProfile, TwoLinesMakeAWholeBoard) {
    auto m = sim::CSimMachine::FromText("chip = IT8705F\nbios = X R1.00 01/01/2004\n", "x");
    ASSERT_NE(m->SuperIo(), nullptr);
    EXPECT_EQ(m->SuperIo()->Model(), sim::ChipModel::IT8705F);
    EXPECT_EQ(m->SuperIo()->ConfigPort(), 0x2E);
    EXPECT_EQ(m->SuperIo()->MonitorBase(), 0x290);
    EXPECT_EQ(m->Memory().Read(sim::CSimMachine::kBiosTextAddress), 'X');
    EXPECT_EQ(m->Memory().Read(sim::CSimMachine::kBiosTextAddress + 79), ' ')
        << "the text is padded to its 80 bytes";
}

TEST(BoardProfile, EveryBuiltinBoardBuilds) {
    ASSERT_NE(sim::FindBuiltinBoard("default"), nullptr);
    ASSERT_NE(sim::FindBuiltinBoard("DEFAULT"), nullptr);
    for (const sim::ChipModelInfo& chip : sim::kChipModels) {
        std::string name = chip.name;
        for (char& ch : name)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_NE(sim::FindBuiltinBoard(name), nullptr) << name;
    }
    for (const sim::BuiltinBoard& b : sim::BuiltinBoards()) {
        std::string error;
        auto m = sim::CSimMachine::Load(b.name, error);
        EXPECT_NE(m, nullptr) << b.name << ": " << error;
    }
}

TEST(BoardProfile, LoadFromFileAndMissingFile) {
    const char* path = "quarn_profile_test.board";
    {
        std::ofstream out(path);
        out << "chip = W83697HF\n";
    }
    std::string error;
    auto m = sim::CSimMachine::Load(path, error);
    ASSERT_NE(m, nullptr) << error;
    EXPECT_EQ(m->SuperIo()->Model(), sim::ChipModel::W83697HF);
    std::remove(path);
    EXPECT_EQ(sim::CSimMachine::Load(path, error), nullptr);
    EXPECT_NE(error.find("no such built-in board or profile file"), std::string::npos);
}

// Only regular files of a sane size are read: a directory would read as an
// empty (default) board, and an endless or huge file would never finish.
TEST(BoardProfile, LoadRefusesWhatIsNotAProfileFile) {
    const std::string big = "quarn_profile_big.board";
    {
        std::ofstream out(big, std::ios::binary);
        out << "chip = W83697HF\n";
        out.seekp(static_cast<std::streamoff>(sim::CSimMachine::kMaxProfileBytes));
        out << '\n';
    }
    struct Case {
        std::string path;
        const char* error;
    } const cases[] = {
        {"", "no such built-in board or profile file"},
        {".", "not a regular file"},
        {big, "larger than 16 MiB"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(sim::CSimMachine::Load(c.path, error), nullptr) << c.path;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.path << ": " << error;
    }
    std::remove(big.c_str());
}

// The duplicate check holds for the last of very many keys.
TEST(BoardProfile, DuplicateFoundAmongManyKeys) {
    std::string text;
    for (int i = 0; i < 200000; ++i)
        text += "k" + std::to_string(i) + " = 1\n";
    text += "k7 = 2\n";
    try {
        sim::CProfile::Parse(text, "many.board");
        ADD_FAILURE() << "the duplicate was accepted";
    } catch (const sim::ProfileError& e) {
        EXPECT_STREQ(e.what(), "many.board:200001: duplicate key \"k7\"");
    }
}

} // namespace
