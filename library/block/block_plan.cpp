#include "library/block/library_block.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace library_block {

namespace {

constexpr int first_row = 30;
constexpr int row_step = 60;
constexpr int built_width = 510;
constexpr int scroll_height = 600;
constexpr int below_ok = 80;
constexpr std::size_t field_buffer = blocks::buffer_10000;

std::string field_label(int entry) { return entry == 0 ? "返回值" : "参数值" + std::to_string(entry); }

}  // namespace

blocks::Items insertion_items(int button_id, const std::string& library_reference, int block_number) {
  return {{"zelkor_control_type", "CTRL_PICTURE_TOGGLE_BUTTON"},
          {"zelkor_control_name", stored_name},
          {"zelkor_control_ID", std::to_string(button_id)},
          {"zelkor_control_NO", "100"},
          {"zelkor_parameter_1", library_reference},
          {"zelkor_parameter_2", std::to_string(block_number)},
          {"zelkor_parameter_3", "0"},
          {"zelkor_parameter_4", "0"},
          {"zelkor_parameter_5", "0"}};
}

int shown_arguments(const library::BlockDescription& block) {
  return std::clamp(block.arguments, 0, library::max_arguments);
}

PanelPlan plan_panel(const library::BlockDescription& block, int ok_top, int panel_width, int panel_height) {
  PanelPlan plan;
  plan.width = panel_width;
  plan.height = panel_height;
  if (!block.call_form) {
    plan.no_parameters = true;
    plan.width = built_width;
    plan.height = ok_top + below_ok;
    return plan;
  }
  int row = first_row;
  if (block.returns) {
    plan.fields.push_back({0, row, field_label(0)});
    row += row_step;
  }
  const int n = shown_arguments(block);
  for (int k = 1; k <= n; ++k) {
    plan.fields.push_back({k, row, field_label(k)});
    row += row_step;
    plan.shift += row_step;
    if (plan.height >= scroll_height)
      plan.scroll_bar = true;
    else
      plan.height += row_step;
  }
  if (n > 0) {
    plan.width = built_width;
    if (ok_top + plan.shift >= scroll_height)
      plan.scroll_bar = true;
    else
      plan.height = ok_top + plan.shift + below_ok;
  }
  return plan;
}

bool shows_web_address(const std::string& address) {
  auto starts_with = [&](std::string_view scheme) {
    if (address.size() <= scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(address[i])) != scheme[i]) return false;
    return true;
  };
  return starts_with("http://") || starts_with("https://");
}

blocks::BlockBuild ok_items(const PanelPlan& plan, const std::vector<std::string>& texts_by_entry,
                            const std::string& comment, const std::string& extra_text) {
  blocks::BlockBuild build;
  for (const Field& field : plan.fields) {
    const std::string& text = static_cast<std::size_t>(field.entry) < texts_by_entry.size()
                                  ? texts_by_entry[field.entry]
                                  : std::string();
    // A refusal carries no items, as every dialog's does.
    if (std::string refusal = blocks::check_inputs({{text, field_buffer, field.label}}, ""); !refusal.empty())
      return {{}, refusal};
    build.items.push_back({blocks::parameter_item_name(field.entry + 3), text});
  }
  build.error = blocks::check_inputs({{extra_text, blocks::comment_buffer, "自写程序区"}}, comment);
  if (!build.ok()) return {{}, build.error};
  build.items.push_back({blocks::comment_item, comment});
  build.items.push_back({extra_text_item, extra_text});
  return build;
}

}  // namespace library_block
