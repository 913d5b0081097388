// Moving runs of sections in one step gives what moving them one section at a time through the
// string getter and putter gives: same sections, order, items, values and bytes written, whatever
// odd contents a read file brings (comments, unquoted values, unusual escapes, names of one item
// twice, empty sections) and whatever the store's sorting, index and duplicate checking.
#include <gtest/gtest.h>

#include "store_test_util.h"
#include "project_file.h"

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace store_test;

namespace {

constexpr int buffer_size = 40;

// Everything a caller can see: the text, and every section found by name with its item count.
std::string visible(IniText s)
{
    std::string out = written(s) + "--\n";
    for (int i = 1; i <= Ini_NumberOfSections(s); ++i) {
        char *name = nullptr;
        Ini_NthSectionName(s, i, &name);
        const std::string section = name;
        out += section + ":" + std::to_string(Ini_NumberOfItems(s, section.c_str())) + "\n";
    }
    return out + "line " + std::to_string(Ini_LineOfLastAccess(s)) + "\n";
}

// The loop that Ini_MoveSectionsAsStrings stands for, through the public calls.
void move_one_by_one(IniText s, const std::vector<std::pair<std::string, std::string>> &pairs, bool keep)
{
    for (const auto &[from, to] : pairs) {
        Ini_RemoveSection(s, to.c_str());
        const int n = Ini_NumberOfItems(s, from.c_str());
        for (int i = 1; i <= n; ++i) {
            char *name = nullptr;
            if (Ini_NthItemName(s, from.c_str(), i, &name) != 1)
                continue;
            const std::string item = name;
            std::vector<char> value(buffer_size);
            Ini_GetStringIntoBuffer(s, from.c_str(), item.c_str(), value.data(), buffer_size);
            Ini_PutString(s, to.c_str(), item.c_str(), value.data());
        }
        if (!keep)
            Ini_RemoveSection(s, from.c_str());
    }
}

void move_at_once(IniText s, const std::vector<std::pair<std::string, std::string>> &pairs, bool keep)
{
    std::vector<const char *> from, to;
    for (const auto &[f, t] : pairs) {
        from.push_back(f.c_str());
        to.push_back(t.c_str());
    }
    ASSERT_EQ(Ini_MoveSectionsAsStrings(s, from.data(), to.data(), static_cast<int>(pairs.size()), keep ? 1 : 0,
                                        buffer_size),
              0);
}

const char odd_file[] =
    "; header\n\n"
    "[zelkor]\nkeep = \"me\"\n"
    "[130]\n; about a\na = \"one\"\nb = plain\nc = \"x\\qy\\x41\\x00tail\"\n"
    "[210]\nb = \"first\"\na = \"two\"\nb = \"second\"\nlong = \"0123456789012345678901234567890123456789ABC\"\n"
    "[290]\n"
    "; about 370\n[370]\n名字 = \"中文值\"\nd = \"\\t\\\"q\\\"\"\n"
    "[450]\ne = \"five\"\ng = \"six 六\"\nh = \"seven\"\n"
    "[50]\nz = \"fifty\"\n"
    "[530]\nf = \"old target\"\n";

struct Pattern {
    const char *name;
    std::vector<std::pair<std::string, std::string>> pairs;
    bool keep;
};

const Pattern patterns[] = {
    // insert after the first block: the run moves up one step, the last first, the sections stay
    {"insert", {{"450", "530"}, {"370", "450"}, {"290", "370"}, {"210", "290"}, {"130", "210"}}, true},
    // delete: the run moves down one step, the first first, the one below is replaced
    {"delete", {{"130", "50"}, {"210", "130"}, {"290", "210"}, {"370", "290"}, {"450", "370"}}, false},
    // room for pasted blocks: each moves two steps up, the last first
    {"paste room", {{"450", "610"}, {"370", "530"}, {"290", "450"}, {"210", "370"}}, true},
    {"missing sources", {{"999", "130"}, {"998", "997"}}, false},
};

struct StoreKind {
    const char *name;
    int sorting;
    bool index;
    bool duplicate_checking;
};

const StoreKind kinds[] = {
    {"sorted", 1, false, true},
    {"sorted with index", 1, true, true},
    {"unsorted", 0, false, true},
    {"unsorted with index", 0, true, true},
    {"sorted without duplicate checking", 1, false, false},
};

int lines_of(void *data, char *line, int *end, int *number)
{
    auto *state = static_cast<std::pair<std::vector<std::string>, std::size_t> *>(data);
    if (state->second == state->first.size()) {
        *end = 1;
        return 0;
    }
    std::strcpy(line, state->first[state->second].c_str());
    *number = static_cast<int>(++state->second);
    return 0;
}

IniText read_text(const std::string &text, int sorting)
{
    IniText s = Ini_New(sorting);
    std::pair<std::vector<std::string>, std::size_t> state;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        state.first.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    EXPECT_EQ(Ini_ReadGeneric(s, lines_of, &state), 0);
    return s;
}

IniText read_odd(const StoreKind &kind, const std::string &text = odd_file)
{
    IniText s = read_text(text, kind.sorting);
    if (kind.index)
        Ini_SortInternally(s);
    Ini_SetDuplicateChecking(s, kind.duplicate_checking);
    return s;
}

}  // namespace

TEST(IniMove, OneStepEqualsTheLoopOfGetsAndPuts)
{
    for (const StoreKind &kind : kinds) {
        for (const Pattern &p : patterns) {
            SCOPED_TRACE(std::string(kind.name) + ", " + p.name);
            Store loop(read_odd(kind)), once(read_odd(kind));
            move_one_by_one(loop, p.pairs, p.keep);
            move_at_once(once, p.pairs, p.keep);
            EXPECT_EQ(visible(once), visible(loop));
            // Later puts and removals find their places alike.
            for (IniText s : {loop.h, once.h}) {
                Ini_PutString(s, "300", "n", "new");
                Ini_PutString(s, "130", "a", "again");
                Ini_RemoveSection(s, "210");
            }
            EXPECT_EQ(visible(once), visible(loop));
        }
    }
}

TEST(IniMove, NullArgumentsAndAnEmptyListChangeNothing)
{
    Store s;
    Ini_PutString(s, "130", "a", "1");
    const std::string before = written(s);
    const char *names[] = {"130"};
    EXPECT_EQ(Ini_MoveSectionsAsStrings(nullptr, names, names, 1, 0, 10), INI_ERR_NULL_ARGUMENT);
    EXPECT_EQ(Ini_MoveSectionsAsStrings(s, nullptr, names, 1, 0, 10), INI_ERR_NULL_ARGUMENT);
    EXPECT_EQ(Ini_MoveSectionsAsStrings(s, names, names, 1, 0, 0), INI_ERR_NULL_ARGUMENT);
    EXPECT_EQ(Ini_MoveSectionsAsStrings(s, names, names, 0, 0, 10), 0);
    EXPECT_EQ(written(s), before);
}

// The check before a move: the values a string get gives, measured as C texts.
TEST(IniMove, SectionValuesShorterThanMeasuresWhatAGetGives)
{
    const std::pair<const char *, int> cases[] = {
        {"[s]\na = \"12345\"\n", 0},                       // five bytes against a limit of five
        {"[s]\na = \"1234\"\n", 1},
        {"[s]\na = \"\\x41\\x42\\x43\\x44\"\n", 1},        // sixteen stored bytes, four read
        {"[s]\na = \"12\\x0045678\"\n", 1},                // read up to the NUL
        {"[s]\nb = \"12\"\nb = \"123456789\"\n", 1},       // a get finds the first of the name
        {"[s]\na = \"1\"\nz = \"123456\"\n", 0},
        {"[t]\na = \"123456789\"\n", 1},                   // no section s
    };
    for (int sorting : {1, 0}) {
        for (const auto &[text, fits] : cases) {
            SCOPED_TRACE(std::string(text) + (sorting ? " sorted" : " unsorted"));
            IniText s = read_text(text, sorting);
            EXPECT_EQ(Ini_SectionValuesShorterThan(s, "s", 5), fits);
            Ini_Dispose(s);
        }
    }
    EXPECT_EQ(Ini_SectionValuesShorterThan(nullptr, "s", 5), INI_ERR_NULL_ARGUMENT);
}

TEST(IniMove, AMoveWithALimitRefusesALongValueOfASourceAndChangesNothing)
{
    for (const StoreKind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        const Pattern &remove = patterns[1];  // its sources include 210, whose "long" is 43 bytes
        std::vector<const char *> from, to;
        for (const auto &[f, t] : remove.pairs) {
            from.push_back(f.c_str());
            to.push_back(t.c_str());
        }
        const int n = static_cast<int>(from.size());
        Store refused(read_odd(kind)), moved(read_odd(kind)), plain(read_odd(kind));
        const std::string before = visible(refused);
        EXPECT_EQ(Ini_MoveSectionsAsStringsIfShorter(refused, from.data(), to.data(), n, 0, 100, 43), 1);
        EXPECT_EQ(visible(refused), before);
        EXPECT_EQ(Ini_MoveSectionsAsStringsIfShorter(moved, from.data(), to.data(), n, 0, 100, 44), 0);
        EXPECT_EQ(Ini_MoveSectionsAsStrings(plain, from.data(), to.data(), n, 0, 100), 0);
        EXPECT_EQ(visible(moved), visible(plain));
        EXPECT_NE(visible(moved), before);
    }
}

// The program bounds a move by the buffer the values pass through (limit and buffer alike): a
// value one byte shorter moves as it would without the limit, one that fills it is refused and
// nothing changes, stored as it reads or escaped.
TEST(IniMove, ALimitAsLargeAsTheBufferRefusesOnlyAValueThatFillsIt)
{
    constexpr int size = 100;
    struct Case {
        const char *what;
        std::string value;
        bool moves;
    };
    const Case cases[] = {
        {"plain, one byte short", std::string(size - 1, 'a'), true},
        {"plain, filling it", std::string(size, 'a'), false},
        {"escaped, one byte short", std::string(size - 2, 'a') + "\"", true},
        {"escaped, filling it", std::string(size - 1, 'a') + "\"", false},
    };
    const char *from[] = {"30", "20"}, *to[] = {"40", "30"};
    for (const Case &c : cases) {
        for (int sorting : {1, 0}) {
            SCOPED_TRACE(std::string(c.what) + (sorting ? " sorted" : " unsorted"));
            IniText limited = Ini_New(sorting), plain = Ini_New(sorting);
            for (IniText s : {limited, plain})
                for (const char *section : {"10", "20", "30"}) {
                    Ini_PutString(s, section, "id", section);
                    Ini_PutString(s, section, "text", std::strcmp(section, "20") == 0 ? c.value.c_str() : "short");
                }
            const std::string before = visible(limited);
            EXPECT_EQ(Ini_MoveSectionsAsStringsIfShorter(limited, from, to, 2, 1, size, size), c.moves ? 0 : 1);
            if (c.moves) {
                EXPECT_EQ(Ini_MoveSectionsAsStrings(plain, from, to, 2, 1, size), 0);
                EXPECT_EQ(visible(limited), visible(plain));
            } else {
                EXPECT_EQ(visible(limited), before);
            }
            Ini_Dispose(limited);
            Ini_Dispose(plain);
        }
    }
}

// A file may name a section twice (edited by hand, damaged, two files joined): a removal takes one
// of them and a put goes to whichever is found then. The one-step move gives the loop's result
// there too: for the moves of the program (insert, delete, paste room) over small stores whose
// sections take their names from a few, so that names held twice meet the run in every way.
TEST(IniMove, OneStepEqualsTheLoopWhereSectionsAreNamedTwice)
{
    const std::vector<std::string> names = {"50", "130", "210", "290", "370", "450"};
    std::mt19937 random(2026);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    int stores_with_names_twice = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        std::vector<std::string> used;
        for (int sections = 1 + pick(6); sections > 0; --sections) {
            const std::string name = names[static_cast<std::size_t>(pick(static_cast<int>(names.size())))];
            used.push_back(name);
            text += "[" + name + "]\n";
            for (int items = pick(3); items > 0; --items)
                text += std::string(1, static_cast<char>('a' + pick(3))) + " = \"" + name + "." +
                        std::to_string(round) + "." + std::to_string(items) + "\"\n";
        }
        std::sort(used.begin(), used.end());
        stores_with_names_twice += std::adjacent_find(used.begin(), used.end()) != used.end();
        // A run first..last (steps of 80 from 130) moved up or down by one or two steps.
        const int first = pick(4), last = first + pick(4 - first);
        const bool up = pick(2) == 0;
        const int steps = up ? 1 + pick(2) : 1;
        Pattern p{"random", {}, up};
        for (int k = 0; k <= last - first; ++k) {
            const int at = up ? last - k : first + k;
            p.pairs.push_back({std::to_string(zelkor_block_section(at)), std::to_string(zelkor_block_section(at + (up ? steps : -1)))});
        }
        const StoreKind &kind = kinds[static_cast<std::size_t>(round) % std::size(kinds)];
        SCOPED_TRACE(std::string(kind.name) + "\n" + text + (up ? "up" : "down") + " from " + p.pairs.front().first);
        Store loop(read_odd(kind, text)), once(read_odd(kind, text));
        move_one_by_one(loop, p.pairs, p.keep);
        move_at_once(once, p.pairs, p.keep);
        ASSERT_EQ(visible(once), visible(loop));
        for (IniText s : {loop.h, once.h}) {
            Ini_PutString(s, "210", "a", "again");
            Ini_RemoveSection(s, "290");
        }
        ASSERT_EQ(visible(once), visible(loop));
    }
    EXPECT_GT(stores_with_names_twice, 1000);
}
