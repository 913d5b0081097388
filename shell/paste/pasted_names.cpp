#include "pasted_names.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "blocks/block_builders.h"
#include "blocks/block_items.h"
#include "ini_access.h"
#include "project_file.h"
#include "runtime.h"

namespace {

constexpr int for_start_type = 21;
constexpr int serial_text_type = 20;

std::string section_of(int position) { return std::to_string(zelkor_block_section(position)); }

std::string read_item(const std::string &section, const std::string &item)
{
    // One buffer for every read: a paste reads items of every block of the project.
    thread_local std::vector<char> value(blocks::buffer_100000, '\0');
    int found = 0;
    Zelkor_read_file_Ini(project_store, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, "", section.c_str(),
                         item.c_str(), &found, value.data(), static_cast<int>(value.size()));
    return found == 1 ? std::string(value.data()) : std::string();
}

void write_item(const std::string &section, const std::string &item, const std::string &value)
{
    Zelkor_key_Ini(project_store, ini_shift_0, ini_shift_1, "", &ini_write_status, section.c_str(), item.c_str(),
                   value.c_str());
}

int block_type(int position)
{
    int type = 0;
    return zelkor_strict_decimal(read_item(section_of(position), "zelkor_control_NO").c_str(), &type) ? type : 0;
}

// The loop variable of the block at each position (FOR and serial text blocks only), read once for
// the whole paste and kept up to date as pasted blocks get new names: reading every block again
// for each pasted FOR block made a large paste take minutes.
class LoopNames {
public:
    LoopNames()
    {
        int count = 0;
        zelkor_strict_decimal(read_item("zelkor_ctrl_numbers_section", "zelkor_ctrl_numbers_key").c_str(), &count);
        for (int i = 0; i < count; ++i) {
            const int type = block_type(i);
            if (type == for_start_type || type == serial_text_type) {
                at_[i] = names_.size();
                names_.push_back(read_item(section_of(i), loop_item(type)));
            }
        }
    }

    // The names of every block but the one at `except` that could equal a name starting with
    // `bare` (the only ones the FOR block's choice compares with).
    std::vector<std::string> in_use_except(int except, const std::string &bare) const
    {
        const auto own = at_.find(except);
        std::vector<std::string> out;
        for (std::size_t k = 0; k < names_.size(); ++k)
            if ((own == at_.end() || own->second != k) && names_[k].compare(0, bare.size(), bare) == 0)
                out.push_back(names_[k]);
        return out;
    }

    void reread(int position)
    {
        const auto own = at_.find(position);
        if (own != at_.end()) names_[own->second] = read_item(section_of(position), loop_item(block_type(position)));
    }

private:
    static std::string loop_item(int type)
    {
        return blocks::parameter_item_name(type == for_start_type ? 2 : 3);
    }
    std::vector<std::string> names_;
    std::map<int, std::size_t> at_;
};
blocks::BlockClock now()
{
    blocks::BlockClock clock{};
    GetSystemDate(&clock.month, &clock.day, &clock.year);
    CVI_GetSystemTime(&clock.hour, &clock.minute, &clock.second);
    return clock;
}

// Writes the items that carry the names; a block its dialog would refuse keeps what it had.
void rewrite(const std::string &section, const blocks::BlockBuild &build, int last_item)
{
    if (!build.ok()) return;
    for (int i = 1; i <= last_item; ++i) {
        const std::string name = blocks::parameter_item_name(i);
        if (const std::string *value = blocks::find_item(build.items, name)) write_item(section, name, *value);
    }
}

}  // namespace

void give_pasted_blocks_fresh_names(int first, int count)
{
    // Only a FOR block compares names; the others go without reading every block of the project.
    std::optional<LoopNames> loop_names;
    for (int position = first; position < first + count; ++position) {
        const std::string section = section_of(position);
        const std::string comment = read_item(section, blocks::comment_item);
        switch (block_type(position)) {
        case for_start_type: {
            const blocks::BlockClock clock = now();
            if (!loop_names) loop_names.emplace();
            rewrite(section,
                    blocks::build_for_start(
                        read_item(section, blocks::parameter_item_name(3)), comment, clock,
                        loop_names->in_use_except(position, blocks::for_loop_variable_name(clock, {}))),
                    2);
            loop_names->reread(position);
            break;
        }
        case serial_text_type: {
            const std::string text = read_item(section, blocks::parameter_item_name(5));
            // The numbers are taken only for a text that fits with them.
            if (!blocks::build_com_send_chinese(text, comment, zelkor_variety_next_for(), zelkor_variety_next_com_cn())
                     .ok())
                break;
            const int loop_number = zelkor_variety_define_for();
            const int array_number = zelkor_variety_define_com_cn();
            rewrite(section, blocks::build_com_send_chinese(text, comment, loop_number, array_number), 3);
            if (loop_names) loop_names->reread(position);
            break;
        }
        default: break;
        }
    }
}
