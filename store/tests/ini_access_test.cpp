// The byte-shift access layer: the shift bytes, every name the system stores, limits, section moves.
#include "ini_access.h"
#include "project_file.h"
#include "store_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace store_test;

namespace {

void put(IniText s, const std::string &sec, const std::string &item, const std::string &value,
         int shift = ini_shift_1)
{
    ASSERT_EQ(Zelkor_key_Ini(s, ini_shift_0, shift, "", &ini_write_status, sec.c_str(), item.c_str(), value.c_str()),
              0)
        << sec << "/" << item;
}

struct Read {
    int found;
    std::string value;
};

Read read(IniText s, const std::string &sec, const std::string &item, int size = ZELKOR_VALUE_SIZE,
          int shift = ini_shift_1)
{
    std::vector<char> buf(static_cast<size_t>(size) + 1, 'Z');
    int found = 77;
    Zelkor_read_file_Ini(s, ini_shift_0, shift, ini_shift_2, shift, "", sec.c_str(), item.c_str(), &found, buf.data(),
                         size);
    return {found, buf.data()};
}

// A name as the store holds it.
std::string shifted(const std::string &name, int shift = ini_shift_1)
{
    std::string out = name;
    for (char &c : out)
        c = static_cast<char>(static_cast<unsigned char>(c) + shift);
    return out;
}

// ------------------------------------------------------------------ the shift bytes

bool is_name_byte(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// A byte the file format keeps intact inside a name.
bool safe_in_name(unsigned char c)
{
    return c > 0x20 && c < 0x7F && !std::strchr("=;[]", c);
}

class ShiftBytes : public ::testing::TestWithParam<unsigned char> {};

TEST_P(ShiftBytes, KeepNameBytesIntactAndNoTextByteBecomesZero)
{
    const unsigned char shift = GetParam();
    for (int c = 0; c < 256; ++c) {
        unsigned char shifted = static_cast<unsigned char>(c + shift);
        if (is_name_byte(c)) {
            EXPECT_TRUE(safe_in_name(shifted)) << "byte " << c << " becomes " << int(shifted);
        }
        // Only a control byte below TAB, which no stored text holds, may become 0.
        if (c >= '\t') {
            EXPECT_NE(shifted, 0) << "byte " << c;
        }
    }
    // Folding letters must not make two different names equal beyond what it already does.
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            if (!is_name_byte(a) || !is_name_byte(b) || a == b)
                continue;
            auto fold = [](int c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; };
            bool equal_after = fold((a + shift) & 0xFF) == fold((b + shift) & 0xFF);
            if (equal_after) {
                EXPECT_EQ(fold(a), fold(b)) << a << " and " << b;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(AccessLayer, ShiftBytes, ::testing::Values(ini_shift_1, password_shift_write));

TEST(AccessLayer, ShiftBytesAgreeWhereTheyMust)
{
    EXPECT_EQ(ini_shift_3, ini_shift_1);
    EXPECT_EQ(password_shift_read, password_shift_write);
    EXPECT_NE(password_shift_write, ini_shift_1);
}

// Every byte goes through a write and a read unchanged, in names and in values, except the one
// byte the shift would turn into the end of the text: that write is refused.
TEST(AccessLayer, EveryByteButTheOneThatWouldBecomeZeroComesBack)
{
    int refused = 0;
    for (int b = 1; b < 256; ++b) {
        SCOPED_TRACE(b);
        const std::string text = std::string("a") + static_cast<char>(b) + "b";
        Store s;
        const int value_written =
            Zelkor_key_Ini(s, ini_shift_0, ini_shift_1, "", &ini_write_status, "S", "I", text.c_str());
        const int name_written =
            Zelkor_key_Ini(s, ini_shift_0, ini_shift_1, "", &ini_write_status, text.c_str(), text.c_str(), "v");
        EXPECT_EQ(value_written, name_written);
        if (value_written == ZELKOR_REFUSED) {
            ++refused;
            EXPECT_EQ(static_cast<unsigned char>(b + ini_shift_1), 0);
            EXPECT_EQ(Ini_NumberOfSections(s), 0) << "a refused write changes nothing";
            continue;
        }
        EXPECT_EQ(value_written, 0);
        EXPECT_EQ(read(s, "S", "I").value, text);
        EXPECT_EQ(read(s, text, text).value, "v");
    }
    EXPECT_EQ(refused, ini_shift_1 == 0 ? 0 : 1);
}

// ------------------------------------------------------------------ every name the system stores

const std::vector<std::string> section_names_used = {
    "zelkor_ctrl_numbers_section", "Zelkor_FileSystemVerion", "zelkor_init_config_programme_source",
    "zelkor_programme_explaination", "zelkor_varieties", "keil", "zelkor_section_file_open", "-1", "0", "1", "3",
    "4", "8", "9", "10", "35", "100", "130", "210", "290", "370", "450", "1010", "80050", "zelkor_vlxlib_files",
    "zelkor_user_identification", "Zelkor_Copyed_Messages", "Zelkor_Structure_Paring",
    "Zelkor_NewVersionFilePath", "Zelkor_NewVerionFileCommend"};

const std::vector<std::string> item_names_used = {
    "zelkor_control_type", "zelkor_control_name", "zelkor_control_ID", "zelkor_control_NO", "zelkor_ctrl_cn_name",
    "zelkor_parameter_1", "zelkor_parameter_2", "zelkor_parameter_3", "zelkor_parameter_4", "zelkor_parameter_5",
    "zelkor_parameter_6", "zelkor_parameter_7", "zelkor_parameter_12", "zelkor_user_explain_textbox",
    "zelkor_user_input_programme_textbox", "zelkor_ctrl_numbers_key", "FileSystemVerion",
    "zelkor_programme_explaination_text", "zelkor_variety_numbers_com_cn", "zelkor_variety_numbers_key",
    "keil_directory", "zelkor_compiler_type", "zelkor_mainfile_name", "zelkor_key_file_open",
    "zelkor_CtrlEnableFlag", "zelkor_OpenSourceFlag", "zelkor_aided_design_tool_path", "zelkor_ctrl_func_name",
    "zelkor_ctrl_func_param_numbers", "zelkor_ctrl_func_return_value", "zelkor_ctrl_funcexplain",
    "zelkor_ctrl_ico_path", "zelkor_ctrl_name", "zelkor_ctrl_nums", "zelkor_ctrl_popup_conf_panel",
    "zelkor_ctrl_resource_code", "zelkor_ctrl_tips", "zelkor_ctrl_type", "zelkor_help_file_path",
    "zelkor_user_ad_url", "zelkor_vlxlib_numbers", "zelkor_vlxlib_file_0", "zelkor_vlxlib_file_17",
    "Zelkor_Copyed_Numbers", "Zelkor_Copyed_Source_File_Path", "Zelkor_Ctrl_0", "Zelkor_Ctrl_42",
    "Zelkor_Current_Paring_Numbers", "Zelkor_Current_Paring_1", "Zelkor_Current_Paring_2", "NewVersionFilePath",
    "NewVerionFileCommend"};

std::string awkward_value(size_t k)
{
    static const std::vector<std::string> pieces = {
        "中文字符",  "\"quoted\"", "back\\slash\\", "\t\r\n",       "x = 1;\n",   "[not a section]",
        "; not a comment", "\x02\x1f\x7f\x80\xff", "丂亗",      "表\\n",        "  spaced  ", "",
        std::string(100, 'L') + "长行"};
    std::string v = pieces[k % pieces.size()] + std::to_string(k);
    for (int c = 2; c < 32 && k % 7 == 0; ++c)
        v += static_cast<char>(c);
    return v;
}

TEST(AccessLayer, EveryNameAndAwkwardValuesSurviveAWrittenFileAndAFreshRead)
{
    TempDir dir;
    std::map<std::pair<std::string, std::string>, std::string> written;
    {
        Store s;
        size_t k = 0;
        for (auto &sec : section_names_used)
            for (auto &item : item_names_used) {
                std::string value = awkward_value(k++);
                put(s, sec, item, value);
                written[{sec, item}] = value;
            }
        ASSERT_EQ(Ini_WriteToFile(s, dir.file("all.vlx").c_str()), 0);
    }
    Store back;
    ASSERT_EQ(Ini_ReadFromFile(back, dir.file("all.vlx").c_str()), 0);
    EXPECT_EQ(Ini_NumberOfSections(back), static_cast<int>(section_names_used.size()));
    for (auto &sec : section_names_used)
        EXPECT_EQ(Ini_NumberOfItems(back, shifted(sec).c_str()),
                  static_cast<int>(item_names_used.size()))
            << sec;
    for (auto &[key, value] : written) {
        Read r = read(back, key.first, key.second);
        ASSERT_EQ(r.found, 1) << key.first << "/" << key.second;
        EXPECT_EQ(r.value, value) << key.first << "/" << key.second;
    }
    // No name of the system appears in the file in plain text.
    std::string bytes = slurp(dir.file("all.vlx"));
    for (auto &name : item_names_used)
        EXPECT_EQ(bytes.find(name), std::string::npos) << name;
    for (auto &name : section_names_used)
        if (name.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos) {
            EXPECT_EQ(bytes.find(name), std::string::npos) << name;
        }
}

// ------------------------------------------------------------------ the five operations

TEST(AccessLayer, WrittenItemReadsBackAndTheFileHidesIt)
{
    TempDir dir;
    Store s;
    put(s, "A", "B", "x");
    Read r = read(s, "A", "B");
    EXPECT_EQ(r.found, 1);
    EXPECT_EQ(r.value, "x");
    ASSERT_EQ(Ini_WriteToFile(s, dir.file("p.vlx").c_str()), 0);
    // The line structure stays; the names and the value are shifted.
    EXPECT_EQ(slurp(dir.file("p.vlx")), "[" + shifted("A") + "]\r\n" + shifted("B") + " = \"" + shifted("x") + "\"\r\n\r\n");
    Zelkor_read_file_Ini(s, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, "", "A", "B", &ini_found_flag,
                         nullptr, 0);
    EXPECT_EQ(ini_found_flag, ZELKOR_REFUSED);
}

TEST(AccessLayer, MissingItemReadsEmptyWithFoundZero)
{
    Store s;
    put(s, "A", "B", "x");
    Read r = read(s, "A", "C");
    EXPECT_EQ(r.found, 0);
    EXPECT_EQ(r.value, "");
    EXPECT_EQ(read(s, "Q", "B").found, 0);
}

TEST(AccessLayer, ReadIsBoundedByTheCallersSize)
{
    Store s;
    put(s, "A", "B", "123456");
    Read r = read(s, "A", "B", 4);
    EXPECT_EQ(r.found, 1);
    EXPECT_EQ(r.value, "123");
}

TEST(AccessLayer, PasswordEntryIsFoundOnlyWithItsOwnShift)
{
    Store s;
    put(s, "zelkor_user_identification", "zelkor_ctrl_name", "secret", password_shift_write);
    EXPECT_EQ(read(s, "zelkor_user_identification", "zelkor_ctrl_name").found, 0);
    Read r = read(s, "zelkor_user_identification", "zelkor_ctrl_name", 100, password_shift_read);
    EXPECT_EQ(r.found, 1);
    EXPECT_EQ(r.value, "secret");
}

struct LimitCase {
    const char *name;
    size_t section_length;
    size_t item_length;
    std::string value;
    int result;
};

class Limits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(Limits, OverlongOrUnshiftableTextsAreRefusedAndChangeNothing)
{
    const LimitCase &c = GetParam();
    Store s;
    put(s, "A", "B", "old");
    std::string sec(c.section_length, 's'), item(c.item_length, 'i');
    // The check a caller makes before writing agrees with the write.
    EXPECT_EQ(Zelkor_key_fits_Ini(ini_shift_1, sec.c_str(), item.c_str(), c.value.c_str()),
              c.result == ZELKOR_REFUSED ? 0 : 1);
    EXPECT_EQ(Zelkor_key_Ini(s, ini_shift_0, ini_shift_1, "", &ini_write_status, sec.c_str(), item.c_str(),
                             c.value.c_str()),
              c.result);
    if (c.result == ZELKOR_REFUSED) {
        EXPECT_EQ(Ini_NumberOfSections(s), 1);
        EXPECT_EQ(read(s, "A", "B").value, "old");
        EXPECT_EQ(read(s, sec, item).found, c.section_length >= 1000 || c.item_length >= 1000 ? ZELKOR_REFUSED : 0);
    } else {
        Read r = read(s, sec, item, ZELKOR_VALUE_SIZE);
        EXPECT_EQ(r.found, 1);
        EXPECT_EQ(r.value, c.value);
    }
}

INSTANTIATE_TEST_SUITE_P(
    AccessLayer, Limits,
    ::testing::Values(LimitCase{"NamesOf999Bytes", 999, 999, "v", 0},
                      LimitCase{"SectionOf1000Bytes", 1000, 1, "v", ZELKOR_REFUSED},
                      LimitCase{"ItemOf1000Bytes", 1, 1000, "v", ZELKOR_REFUSED},
                      LimitCase{"ValueOf99999Bytes", 1, 1, std::string(99999, 'v'), 0},
                      LimitCase{"ValueOf100000Bytes", 1, 1, std::string(100000, 'v'), ZELKOR_REFUSED},
                      LimitCase{"ByteThatWouldBecomeZero", 1, 1, "a\x01" "b", ZELKOR_REFUSED}),
    [](const auto &info) { return info.param.name; });

TEST(AccessLayer, DeleteSectionRemovesItWithItsItems)
{
    Store s;
    put(s, "130", "zelkor_control_NO", "3");
    put(s, "210", "zelkor_control_NO", "4");
    EXPECT_EQ(Zelkor_delete_section_Ini(s, ini_shift_0, ini_shift_1, "", "130", "ignored"), 1);
    EXPECT_EQ(Zelkor_delete_section_Ini(s, ini_shift_0, ini_shift_1, "", "130", nullptr), 0);
    EXPECT_EQ(read(s, "130", "zelkor_control_NO").found, 0);
    EXPECT_EQ(read(s, "210", "zelkor_control_NO").value, "4");
    EXPECT_EQ(Zelkor_delete_section_Ini(s, ini_shift_0, ini_shift_1, "", std::string(1000, '1').c_str(), ""),
              ZELKOR_REFUSED);
}

// Sections named by number, each holding its own number as its value.
void column(IniText s, std::initializer_list<int> numbers)
{
    for (int n : numbers)
        put(s, std::to_string(n), "zelkor_control_ID", "id" + std::to_string(n));
}

std::map<std::string, std::string> contents(IniText s)
{
    std::map<std::string, std::string> out;
    for (auto &shifted_name : section_names(s)) {
        std::string name = shifted(shifted_name, -ini_shift_1);
        out[name] = read(s, name, "zelkor_control_ID").value;
    }
    return out;
}

struct RenameCase {
    const char *name;
    const char *from;
    const char *to;
    char mode;
    std::map<std::string, std::string> after;
};

class Rename : public ::testing::TestWithParam<RenameCase> {};

TEST_P(Rename, MovesTheRunOneStep)
{
    const RenameCase &c = GetParam();
    Store s;
    column(s, {130, 210, 290, 370});
    const char mode[2] = {c.mode, 0};
    EXPECT_EQ(Zelkor_rename_node_Ini(s, ini_shift_0, ini_shift_1, "", c.from, c.to, mode, 80), 0);
    EXPECT_EQ(contents(s), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    AccessLayer, Rename,
    ::testing::Values(
        RenameCase{"InsertKeepsTheFirst", "210", "370", 1,
                   {{"130", "id130"}, {"210", "id210"}, {"290", "id210"}, {"370", "id290"}, {"450", "id370"}}},
        RenameCase{"DeleteReplacesTheOneBelowAndDropsTheLast", "210", "370", 0,
                   {{"130", "id210"}, {"210", "id290"}, {"290", "id370"}}},
        RenameCase{"EmptyRunChangesNothing", "450", "370", 1,
                   {{"130", "id130"}, {"210", "id210"}, {"290", "id290"}, {"370", "id370"}}},
        RenameCase{"NonNumbersCountAsZero", "x", "y", 0,
                   {{"130", "id130"}, {"210", "id210"}, {"290", "id290"}, {"370", "id370"}}}),
    [](const auto &info) { return info.param.name; });

TEST(AccessLayer, InsertEmptiesTheTargetBeforeCopying)
{
    Store s;
    column(s, {130, 210});
    put(s, "290", "zelkor_parameter_6", "left over");
    const char insert[2] = {1, 0};
    Zelkor_rename_node_Ini(s, ini_shift_0, ini_shift_1, "", "210", "210", insert, 80);
    EXPECT_EQ(read(s, "290", "zelkor_parameter_6").found, 0);  // the target is emptied first
    EXPECT_EQ(read(s, "290", "zelkor_control_ID").value, "id210");
}

TEST(AccessLayer, RenameRefusesARunHoldingAValueTooLongToMove)
{
    Store s;
    column(s, {130, 210, 290});
    Ini_PutRawString(s, shifted("290").c_str(), shifted("big").c_str(), std::string(100000, 'v').c_str());
    const char insert[2] = {1, 0};
    auto before = contents(s);
    EXPECT_EQ(Zelkor_rename_node_Ini(s, ini_shift_0, ini_shift_1, "", "210", "290", insert, 80), ZELKOR_REFUSED);
    EXPECT_EQ(contents(s), before);
    EXPECT_EQ(Zelkor_rename_node_Ini(s, ini_shift_0, ini_shift_1, "", "210", "290", insert, 0), ZELKOR_REFUSED);
}

TEST(AccessLayer, CopyCtrlsShiftsTheCallersNamesAndCopiesItemsAsStored)
{
    TempDir dir;
    {
        Store other;
        put(other, "210", "zelkor_control_NO", "5");
        put(other, "210", "zelkor_parameter_1", "P1 = \"中\";\n");
        put(other, "290", "zelkor_control_NO", "6");
        ASSERT_EQ(Ini_WriteToFile(other, dir.file("other.vlx").c_str()), 0);
    }
    Store project;
    project_store = project;
    put(project, "370", "zelkor_control_NO", "1");
    char source[1000] = "210", target[1000] = "370";
    Zelkor_copy_ctrls_Ini(ini_shift_0, ini_shift_1, dir.file("other.vlx").c_str(), 0, source, target);
    project_store = nullptr;
    EXPECT_EQ(std::string(source), shifted("210"));
    EXPECT_EQ(std::string(target), shifted("370"));
    EXPECT_EQ(read(project, "370", "zelkor_control_NO").value, "5");
    EXPECT_EQ(read(project, "370", "zelkor_parameter_1").value, "P1 = \"中\";\n");
    EXPECT_EQ(Ini_NumberOfSections(project), 1);
}

}  // namespace
