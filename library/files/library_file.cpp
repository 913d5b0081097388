#include "library/files/library_file.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "codegen/file_paths.h"
#include "fs_name.h"
#include "ini_access.h"
#include "project_file.h"

namespace library {
namespace fs = std::filesystem;

namespace {

constexpr int sorting_on = 1;

std::string decimal(int n) { return std::to_string(n); }

// A section name as the file holds it, for the store calls that bypass the access layer.
std::string shifted_name(const std::string& name) {
  std::string out = name;
  for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) + ini_shift_1);
  return out;
}

std::string read_item(IniText store, int shift, const std::string& section, const char* item, bool* found) {
  // One buffer for every read: a listing reads a dozen items of each block.
  thread_local std::vector<char> buffer(ZELKOR_VALUE_SIZE);
  int flag = 0;
  Zelkor_read_file_Ini(store, ini_shift_0, shift, ini_shift_2, shift, "", section.c_str(), item, &flag,
                       buffer.data(), static_cast<int>(buffer.size()));
  if (found) *found = flag == 1;
  if (flag != 1) return {};
  return buffer.data();
}

bool ends_with_library_extension(const std::string& name) {
  const std::string_view ext = library_extension;
  if (name.size() <= ext.size()) return false;
  return std::equal(ext.begin(), ext.end(), name.end() - static_cast<long>(ext.size()),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                std::tolower(static_cast<unsigned char>(b)); });
}

// A stored relative path ("\a\b\f" or "a\b\f") split into its parts; nullopt when a part is
// "." or "..", names a drive, holds a control byte, or there are more than max_parts.
std::optional<std::vector<std::string>> plain_parts(const std::string& stored, std::size_t max_parts) {
  const std::string forward = codegen::paths::forward_slashes(stored);
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= forward.size()) {
    std::size_t end = forward.find('/', start);
    if (end == std::string::npos) end = forward.size();
    std::string part = forward.substr(start, end - start);
    if (!part.empty()) parts.push_back(std::move(part));
    start = end + 1;
  }
  if (parts.empty() || parts.size() > max_parts) return std::nullopt;
  for (const std::string& part : parts) {
    if (part == "." || part == "..") return std::nullopt;
    for (char c : part)
      if (c == ':' || (static_cast<unsigned char>(c) < 0x20)) return std::nullopt;
  }
  return parts;
}

// GBK with "/" joins: these paths go to the run-time, which takes GBK.
std::optional<std::string> below(const std::string& base, const std::string& stored, std::size_t max_parts) {
  const auto parts = plain_parts(stored, max_parts);
  if (!parts) return std::nullopt;
  std::string path = codegen::paths::forward_slashes(base);
  for (const std::string& part : *parts) path += (path.empty() ? "" : "/") + part;
  return path;
}

}  // namespace

LibraryStore::LibraryStore() : store_(Ini_New(sorting_on)) {}
LibraryStore::~LibraryStore() {
  if (store_) Ini_Dispose(store_);
}
LibraryStore::LibraryStore(LibraryStore&& other) noexcept : store_(other.store_), too_large_(other.too_large_) {
  other.store_ = nullptr;
}
LibraryStore& LibraryStore::operator=(LibraryStore&& other) noexcept {
  std::swap(store_, other.store_);
  std::swap(too_large_, other.too_large_);
  return *this;
}

bool LibraryStore::read(const std::string& path) {
  LibraryStore fresh;
  if (const int rc = zelkor_read_format_file(fresh.store_, path.c_str()); rc < 0) {
    *this = LibraryStore();
    too_large_ = rc == INI_ERR_TOO_LARGE;
    return false;
  }
  *this = std::move(fresh);
  return true;
}

bool LibraryStore::write(const std::string& path) const {
  return Ini_WriteToFile(store_, path.c_str()) == 0;
}

bool LibraryStore::write_own_file(const std::string& path) const {
  return Ini_WriteToOwnFile(store_, path.c_str()) == 0;
}

std::string LibraryStore::get(const std::string& section, const char* item, bool* found) const {
  return read_item(store_, ini_shift_1, section, item, found);
}

int LibraryStore::number(const std::string& section, const char* item, int fallback) const {
  int value = fallback;
  zelkor_strict_decimal(get(section, item).c_str(), &value);
  return value;
}

bool LibraryStore::put(const std::string& section, const char* item, const std::string& value) {
  return Zelkor_key_Ini(store_, ini_shift_0, ini_shift_1, "", &ini_write_status, section.c_str(), item,
                        value.c_str()) == 0;
}

bool LibraryStore::remove_section(const std::string& section) {
  return Zelkor_delete_section_Ini(store_, ini_shift_0, ini_shift_1, "", section.c_str(), "") == 1;
}

bool LibraryStore::has_section(const std::string& section) const {
  return Ini_SectionExists(store_, shifted_name(section).c_str()) == 1;
}

std::string LibraryStore::password_entry() const {
  return read_item(store_, password_shift_read, password_section, password_item, nullptr);
}

bool LibraryStore::set_password_entry(const std::string& entry) {
  return Zelkor_key_Ini(store_, ini_shift_0, password_shift_write, "", &ini_write_status, password_section,
                        password_item, entry.c_str()) == 0;
}

void create_header(LibraryStore& store) {
  store.put(header_section, item_count, "0");
  for (const char* item : block_creation_items) store.put(header_section, item, "0");
}

namespace {

// The stored count: nullopt when it is a number outside 0..ZELKOR_MAX_COUNT; 0 when missing or no number.
std::optional<int> bounded_count(const LibraryStore& store, const std::string& section, const char* item) {
  const int n = store.number(section, item);
  if (n < 0 || n > ZELKOR_MAX_COUNT) return std::nullopt;
  return n;
}

}  // namespace

int block_count(const LibraryStore& store) { return bounded_count(store, header_section, item_count).value_or(0); }

bool block_count_in_range(const LibraryStore& store) {
  return bounded_count(store, header_section, item_count).has_value();
}

int add_block(LibraryStore& store) {
  if (block_count(store) >= ZELKOR_MAX_COUNT) return 0;
  const int n = block_count(store) + 1;
  store.put(header_section, item_count, decimal(n));
  for (const char* item : block_creation_items) store.put(decimal(n), item, "0");
  return n;
}

bool delete_block(LibraryStore& store, int j) {
  const int n = block_count(store);
  if (j < 1 || j > n) return false;
  for (int k = j; k < n; ++k) {
    store.remove_section(decimal(k));
    Ini_CopySectionEx(store.handle(), shifted_name(decimal(k + 1)).c_str(), store.handle(),
                      shifted_name(decimal(k)).c_str(), 1);
  }
  store.remove_section(decimal(n));
  store.put(header_section, item_count, decimal(n - 1));
  return true;
}

bool is_whole_library(const LibraryStore& store, const std::string& path) {
  if (Ini_FileEndsWhole(path.c_str()) != 1) return false;
  // The reader keeps the first bytes of a longer line: writing the store back would cut it.
  if (Ini_FileLinesFit(path.c_str()) != 1) return false;
  int n = -1;
  bool found = false;
  const std::string count = store.get(header_section, item_count, &found);
  if (!found || !zelkor_strict_decimal(count.c_str(), &n) || n < 0 || n > ZELKOR_MAX_COUNT) return false;
  // Stops at the first missing block, so a huge count costs no more than the file holds.
  for (int k = 1; k <= n; ++k)
    if (!store.has_section(decimal(k))) return false;
  return true;
}

LibraryHeader read_header(const LibraryStore& store) {
  LibraryHeader header;
  header.count = block_count(store);
  header.damaged = store.too_large() || !block_count_in_range(store);
  header.icon = store.get(header_section, item_icon);
  header.name = store.get(header_section, item_name);
  header.tips = store.get(header_section, item_tips);
  header.help_path = store.get(header_section, item_help);
  return header;
}

BlockDescription read_block(const LibraryStore& store, int j) {
  const std::string section = decimal(j);
  BlockDescription block;
  block.icon = store.get(section, item_icon);
  block.name = store.get(section, item_name);
  block.tips = store.get(section, item_tips);
  block.code = store.get(section, item_code);
  block.function_name = store.get(section, item_function_name);
  block.explanation = store.get(section, item_explanation);
  block.web_address = store.get(section, item_web_address);
  block.design_tool = store.get(section, item_design_tool);
  block.call_form = store.number(section, item_call_form) != 0;
  block.returns = store.number(section, item_returns) != 0;
  block.arguments = store.number(section, item_argument_count);
  block.kind = store.number(section, item_kind);
  block.open_source_flag = store.number(section, item_open_source) != 0;
  block.disabled = store.number(section, item_disabled) != 0;
  return block;
}

std::string userlib_dir(const std::string& program_dir) {
  return codegen::paths::forward_slashes(program_dir) + "/" + userlib_folder;
}

std::string index_path(const std::string& program_dir) {
  return codegen::paths::forward_slashes(program_dir) + "/" + index_file_name;
}

std::optional<std::string> library_path(const std::string& program_dir, const std::string& reference) {
  return codegen::paths::library_file(program_dir, reference);
}

std::optional<std::string> icon_path(const std::string& base, const std::string& icon) {
  if (icon.empty() || icon == "0") return std::nullopt;
  const std::string folder = base.empty() ? std::string(userlib_folder) : base + "/" + userlib_folder;
  // Any depth below the userlib folder, as long as no part climbs out.
  return below(folder, icon, 64);
}

std::optional<std::string> design_tool_path(const std::string& program_dir, const std::string& stored) {
  if (stored.empty() || stored.front() != '\\') return std::nullopt;
  return below(program_dir, stored, 3);
}

std::vector<std::string> design_tool_paths(const std::string& program_dir, const std::string& stored) {
  const std::optional<std::string> first = design_tool_path(program_dir, stored);
  if (!first) return {};
  std::vector<std::string> paths{*first, *below(userlib_dir(program_dir), stored, 3)};
  const std::vector<std::string> parts = *plain_parts(stored, 3);
  const std::vector<std::string> folders =
      plain_parts(codegen::paths::forward_slashes(program_dir), 4096).value_or(std::vector<std::string>{});
  for (std::size_t shared = parts.size() - 1; shared >= 1; --shared) {
    if (shared > folders.size() || !std::equal(parts.begin(), parts.begin() + static_cast<long>(shared),
                                               folders.end() - static_cast<long>(shared)))
      continue;
    std::string path = codegen::paths::forward_slashes(program_dir);
    for (std::size_t k = shared; k < parts.size(); ++k) path += "/" + parts[k];
    paths.push_back(path);
  }
  return paths;
}

std::optional<std::string> help_document_path(const std::string& program_dir, const std::string& stored) {
  return below(program_dir, stored, 3);
}

std::optional<std::string> help_document_file(const std::string& program_dir, const std::string& stored) {
  const std::optional<std::string> path = help_document_path(program_dir, stored);
  if (!path) return std::nullopt;
  std::error_code ec;
  const fs::path folder = fs::canonical(fsname::path(program_dir), ec);
  if (ec) return std::nullopt;
  const fs::path file = fs::canonical(fsname::path(*path), ec);
  if (ec || !fs::is_regular_file(file, ec)) return std::nullopt;
  const auto [in_folder, in_file] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
  if (in_folder != folder.end() || in_file == file.end()) return std::nullopt;
  return fsname::from_path(file);
}

std::vector<std::string> read_index(const std::string& index_path) {
  LibraryStore index;
  if (!index.read(index_path)) return {};
  const int n = bounded_count(index, index_section, index_count_item).value_or(0);
  if (n <= 0) return {};
  std::vector<std::string> entries;
  entries.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    entries.push_back(index.get(index_section, (std::string(index_entry_prefix) + decimal(i)).c_str()));
  return entries;
}

bool write_index(const std::string& index_path, const std::vector<std::string>& entries, int shift1) {
  LibraryStore index;
  auto put = [&](const std::string& item, const std::string& value) {
    return Zelkor_key_Ini(index.handle(), ini_shift_0, shift1, "", &ini_write_status, index_section, item.c_str(),
                          value.c_str()) == 0;
  };
  bool ok = put(index_count_item, decimal(static_cast<int>(entries.size())));
  for (std::size_t i = 0; i < entries.size(); ++i)
    ok = put(index_entry_prefix + decimal(static_cast<int>(i)), entries[i]) && ok;
  return index.write_own_file(index_path) && ok;
}

std::vector<std::string> find_library_files(const std::string& userlib_dir, std::vector<std::string>* refused) {
  std::vector<std::string> entries;
  std::error_code ec;
  const fs::path root = fsname::path(userlib_dir);
  if (root.empty()) return entries;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec) || it->is_symlink(type_ec)) continue;
    const fs::path rel = it->path().lexically_relative(root);
    if (!ends_with_library_extension(rel.filename().string())) continue;
    std::string stored;
    bool plain = true;
    for (const fs::path& part : rel) {
      const std::string name = part.string();
      // A "\" inside a name would read back as a separator.
      if (name.find('\\') != std::string::npos) plain = false;
      stored += "\\" + name;
    }
    // A name GBK cannot hold is left out of the index: no reference could name it.
    const auto gbk = fsname::from_fs(stored);
    if (plain && gbk) entries.push_back(*gbk);
    if ((!gbk || !plain) && refused) refused->push_back(it->path().native());  // the whole name, to be shown
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace library
