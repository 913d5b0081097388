#include "shell/files/project_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "brivale_uir.h"
#include "fs_name.h"
#include "project_file.h"
#include "runtime.h"
#include "shell/files/instance_locks.h"
#include "blocks/edit_modes.h"
#include "shell/column/block_column.h"
#include "shell/column/block_events.h"
#include "shell/column/program_list.h"
#include "shell/panels.h"
#include "shell/startup.h"

char project_path[project_path_size] = "";
char selected_file_path[selected_file_path_size] = "";
int project_reload_flag = 0;
int next_block_top = first_block_top;
int block_left = first_block_left;
int current_block_button_id = 0;
IniText settings_store = nullptr;

namespace {

const char handoff_section[] = "zelkor_section_file_open";
const char handoff_item[] = "zelkor_key_file_open";
const char title_suffix[] = "--brivale图形化单片机编程系统";
const char open_title[] = "文件打开提示";
const char save_title[] = "保存提示信息";

void settings_path(char *path, int size) { program_dir_path("zelkor.dat", path, size); }

std::string last_dialog_folder;

std::string folder_of(const char *path)
{
    char folder[MAX_PATHNAME_LEN] = "";
    if (std::strlen(path) < sizeof folder) SplitPath(path, nullptr, folder, nullptr);
    return folder;
}

// The project file as this instance last read or wrote it: a write finding it otherwise on disk
// would drop another window's or program's work.
std::string known_path;
std::optional<fsname::FileStamp> known_stamp;
void know_project_file(const std::string &path, std::optional<fsname::FileStamp> stamp)
{
    known_path = path;
    known_stamp = stamp;
    instance_locks::claim_project(path);
}

bool changed_since_known(const char *path)
{
    if (known_path != path) return false;
    const std::optional<fsname::FileStamp> now = fsname::regular_file_stamp(path);
    if (!now) return false;  // gone: writing it loses nothing
    return !known_stamp || !(*now == *known_stamp);
}

void start_another_instance()
{
    char path[MAX_PATHNAME_LEN];
    program_dir_path("brivale.exe", path, sizeof path);
    OpenDocumentInDefaultViewer(path, 1);
}

bool copy_path(char *target, int size, const char *source)
{
    if (std::strlen(source) >= static_cast<std::size_t>(size)) return false;
    std::strcpy(target, source);
    return true;
}

// Items of the settings store this instance changed since it last wrote the file, names as the
// store holds them (no item: the section was removed). A write applies only these to the file as it
// is then, so what another instance wrote in between stays.
std::vector<std::pair<std::string, std::string>> settings_changes;

std::string stored_name(const char *name)
{
    std::string out = name;
    for (char &c : out) c = static_cast<char>(static_cast<unsigned char>(c) + ini_shift_1);
    return out;
}

// Takes a section out of the store in memory without counting it as a change to write.
void drop_settings_section(const char *section)
{
    Zelkor_delete_section_Ini(settings_store, ini_shift_0, ini_shift_1, "", section, "");
    const std::string name = stored_name(section);
    std::erase_if(settings_changes, [&](const auto &change) { return change.first == name; });
}

// The next instance finds the chosen path in the settings file. This instance keeps no copy of the
// entry: its next write of the settings would hand the path over again at a later start.
void hand_off(const char *chosen)
{
    int written = put_settings_item(handoff_section, handoff_item, chosen);
    if (written >= 0) written = write_settings_store();
    drop_settings_section(handoff_section);
    if (written < 0) {
        MessageBoxA(nullptr,
                    settings_write_failure_text(
                        written, "您好！无法把此文件交给新的brivale窗口打开，请检查程序目录下的zelkor.dat文件是否可以写入！"),
                    "文件打开提示", MB_OK | MB_ICONWARNING);
        return;
    }
    start_another_instance();
}



void report_unreadable_project(const char *path) { zelkor_report_corrupt_file(path); }

// A chosen path the project path cannot hold: said as such, never as a damaged file.
bool refuse_long_path(const char *path, const char *title)
{
    if (std::strlen(path) < static_cast<std::size_t>(project_path_size)) return false;
    MessageBoxA(nullptr, "您好！文件路径太长，请选择一个较短的路径！", title, MB_OK | MB_ICONWARNING);
    return true;
}

bool read_store_item(IniText store, const char *section, const char *item, char *buffer, int size)
{
    int found = 0;
    Zelkor_read_file_Ini(store, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, "", section, item, &found,
                         buffer, size);
    return found == 1;
}

// Reads a project file into a new store; null (after a message) when it cannot be used.
IniText read_project(const char *path)
{
    IniText store = Ini_New(1);
    long size = 0;
    bool exists = GetFileInfo(path, &size) == 1;
    int read = zelkor_read_format_file(store, path);
    if (exists && read < 0) {
        report_unreadable_project(path);
    } else if (Zelkor_FileSystemVersion(store) == 0) {
        // the old-file message has been shown
    } else if (!zelkor_project_blocks_complete(store)) {
        report_unreadable_project(path);
    } else {
        return store;
    }
    Ini_Dispose(store);
    return nullptr;
}

bool open_a_second_time(const char *path)
{
    if (!instance_locks::project_open_elsewhere(path)) return true;
    return MessageBoxA(nullptr,
                       "您好！此文件已在另一个brivale窗口中打开，两个窗口分别保存时会互相覆盖对方的修改！确定要再次打开吗？",
                       open_title, MB_YESNO | MB_ICONWARNING) == IDYES;
}

// The chosen file is the open project itself (a save of it), by whatever name it was reached.
bool is_open_project(const char *path)
{
    const std::optional<fsname::FileStamp> chosen = fsname::regular_file_stamp(path);
    const std::optional<fsname::FileStamp> open = fsname::regular_file_stamp(project_path);
    return chosen && open && chosen->device == open->device && chosen->inode == open->inode;
}

void open_project(const char *path, int from_handoff)
{
    if (refuse_long_path(path, open_title) || !open_a_second_time(path)) {
        project_path[0] = '\0';
        return;
    }
    // Taken before the read: a write between the two shows as a change at the next save.
    const std::optional<fsname::FileStamp> stamp = fsname::regular_file_stamp(path);
    IniText store = read_project(path);
    if (!store) {
        project_path[0] = '\0';
        return;
    }
    copy_path(project_path, project_path_size, path);
    project_store = store;
    know_project_file(path, stamp);
    zelkor_rebuild_block_column(from_handoff);
}

void reload_program_panel()
{
    DiscardPanel(panel_handle(FRONPAN));
    int fronpan = LoadPanel(0, "brivale.uir", FRONPAN);
    set_panel_handle(FRONPAN, fronpan);
    DisplayPanel(fronpan);
    Zelkor_Refresh_FrontPanel();
}

void set_title_from_path()
{
    char file_name[MAX_PATHNAME_LEN] = "";
    SplitPath(project_path, nullptr, nullptr, file_name);
    std::string title = std::string(file_name) + title_suffix;
    SetPanelAttribute(panel_handle(FRONPAN), ATTR_TITLE, title.c_str());
}

}  // namespace

void program_dir_path(const char *name, char *path, int size)
{
    char directory[MAX_PATHNAME_LEN] = "";
    GetProjectDir(directory);
    std::snprintf(path, size, "%s/%s", directory, name);
}

void load_settings_store()
{
    char path[MAX_PATHNAME_LEN];
    settings_path(path, sizeof path);
    settings_store = Ini_New(1);
    Ini_ReadFromFile(settings_store, path);
}

int put_settings_item(const char *section, const char *item, const char *value)
{
    const int put = Zelkor_key_Ini(settings_store, ini_shift_0, ini_shift_1, "", &ini_write_status, section, item, value);
    if (put >= 0) settings_changes.emplace_back(stored_name(section), stored_name(item));
    return put;
}

void remove_settings_section(const char *section)
{
    Zelkor_delete_section_Ini(settings_store, ini_shift_0, ini_shift_1, "", section, "");
    settings_changes.emplace_back(stored_name(section), std::string());
}

namespace {

bool changed_here(const char *section, const char *item)
{
    for (const auto &[s, i] : settings_changes)
        if (s == section && (i.empty() || i == item)) return true;
    return false;
}

// Takes into the store every item of the file that this instance did not change: what another
// instance wrote since this one read the file.
int take_other_instances_items(IniText file)
{
    const int sections = Ini_NumberOfSections(file);
    for (int s = 1; s <= sections; ++s) {
        char *name = nullptr;
        if (Ini_NthSectionName(file, s, &name) != 1) continue;
        const std::string section = name;
        const int items = Ini_NumberOfItems(file, section.c_str());
        for (int i = 1; i <= items; ++i) {
            char *item = nullptr;
            if (Ini_NthItemName(file, section.c_str(), i, &item) != 1 || changed_here(section.c_str(), item)) continue;
            const std::string item_name = item;
            char *value = nullptr;
            int result = 0;
            if (Ini_GetRawStringCopy(file, section.c_str(), item_name.c_str(), &value) == 1)
                result = Ini_PutRawString(settings_store, section.c_str(), item_name.c_str(), value);
            std::free(value);
            if (result < 0) return result;
        }
    }
    return 0;
}

}  // namespace

int write_settings_store()
{
    char path[MAX_PATHNAME_LEN];
    settings_path(path, sizeof path);
    // Instances write the file one at a time, so a change another makes in between is never lost.
    const instance_locks::SettingsWrite lock;
    if (lock.busy()) return settings_store_busy;
    IniText file = Ini_New(1);
    if (!file) return INI_ERR_NO_MEMORY;
    // A missing file is an empty one; one that is there but cannot be read is not replaced.
    int result = Ini_ReadFromFile(file, path);
    if (result < 0 && !fsname::regular_file_stamp(path)) result = 0;
    if (result >= 0) result = take_other_instances_items(file);
    Ini_Dispose(file);
    if (result >= 0) result = Ini_WriteToOwnFile(settings_store, path);
    // A hand-off entry is written on for the instance it is meant for, never kept here: once that
    // instance has removed it, a write from here would hand the file over again.
    Zelkor_delete_section_Ini(settings_store, ini_shift_0, ini_shift_1, "", handoff_section, "");
    if (result < 0) return result;
    settings_changes.clear();
    return 0;
}

const char *settings_write_failure_text(int result, const char *cannot_write)
{
    return result == settings_store_busy ? "您好！另一个brivale窗口正在写入程序目录下的zelkor.dat文件，请稍后再试！"
                                         : cannot_write;
}

namespace {

// What the last write of the project file failed with, for the message that tells it.
int last_write_failure = 0;
// Told as such: another instance's save held the file all the time this one waited.
constexpr int project_file_busy = 1;

}  // namespace

void report_save_failure()
{
    // Every name a temporary could take is held by files the store cannot prove its own leftovers.
    const char *text = last_write_failure == project_file_busy
                           ? "您好！另一个brivale窗口正在保存此程序文件，请稍后再试！"
                       : last_write_failure == INI_ERR_NO_TEMP_NAME
                           ? "您好！程序文件保存失败：程序文件所在的文件夹中临时文件名ini$$0.TMP至ini$$999.TMP都已被其他文件占用，"
                             "请删除其中不需要的文件后再试！"
                           : "您好！程序文件保存失败，请检查文件路径和磁盘空间后再试！";
    MessageBoxA(nullptr, text, save_title, MB_OK | MB_ICONWARNING);
}

int write_project_file()
{
    // The file as it was when the user agreed to overwrite it.
    std::optional<fsname::FileStamp> agreed;
    for (;;) {
        // Held from the check to the write: a save of another window in between would be lost unasked.
        std::optional<instance_locks::ProjectSave> lock;
        lock.emplace(project_path);
        if (lock->busy()) {
            last_write_failure = project_file_busy;
            return 0;
        }
        if (changed_since_known(project_path)) {
            const std::optional<fsname::FileStamp> now = fsname::regular_file_stamp(project_path);
            if (!agreed || !now || !(*agreed == *now)) {
                // Asked without the lock, which would keep the other window's saves waiting on the answer.
                lock.reset();
                if (MessageBoxA(nullptr, "您好！程序文件已被其他窗口或程序修改过，保存将覆盖这些修改！确定要覆盖吗？",
                                save_title, MB_YESNO | MB_ICONWARNING) != IDYES)
                    return -1;
                agreed = now;
                continue;  // changed again meanwhile: asked again
            }
        }
        last_write_failure = Ini_WriteToFile(project_store, project_path);
        if (last_write_failure < 0) return 0;
        remember_project_file();
        return 1;
    }
}

void remember_project_file() { know_project_file(project_path, fsname::regular_file_stamp(project_path)); }

void forget_project_file()
{
    known_path.clear();
    known_stamp.reset();
    instance_locks::release_project_claim();
}

int save_project_reporting_failure()
{
    if (project_path[0] == '\0') return 1;
    Zelkor_SetFileSystemVersion(project_store);
    const int written = write_project_file();
    if (written == 0) report_save_failure();
    return written == 1 ? 1 : 0;
}

std::string file_dialog_folder() { return project_path[0] != '\0' ? folder_of(project_path) : last_dialog_folder; }

void remember_file_dialog_folder(const char *chosen) { last_dialog_folder = folder_of(chosen); }

int select_file(const char *default_file, const char *types, const char *title, int button, int allow_cancel,
                int allow_make_directory, char *path)
{
    const int selected = FileSelectPopup(file_dialog_folder().c_str(), default_file, types, title, button, 0, 0,
                                         allow_cancel, allow_make_directory, path);
    if (selected != VAL_NO_FILE_SELECTED) remember_file_dialog_folder(path);
    return selected;
}

bool replace_confirmed(const char *path, const char *title)
{
    // This instance's own hold on its project would read as another's.
    const char *question = !is_open_project(path) && instance_locks::project_open_elsewhere(path)
                               ? "您好！此文件已在另一个brivale窗口中打开，替换后两个窗口分别保存时会互相覆盖对方的修改！确定要替换吗？"
                               : "您好！此文件已存在，确定要替换吗？";
    return MessageBoxA(nullptr, question, title, MB_YESNO | MB_ICONWARNING) == IDYES;
}

void zelkor_file_open_callback(int, int, void *, int)
{
    if (project_reload_flag) {
        zelkor_rebuild_block_column(0);
        return;
    }
    char chosen[MAX_PATHNAME_LEN] = "";
    if (select_file("zelkor.vlx", "*.vlx", "brivale-请选择一个文件打开：", VAL_OK_BUTTON, 1, 0, chosen) ==
        VAL_NO_FILE_SELECTED)
        return;
    // Checked before the hand-off, which would only pass the path on to fail in the next instance.
    if (refuse_long_path(chosen, open_title)) return;
    if (project_path[0] != '\0') {
        hand_off(chosen);
        return;
    }
    if (!copy_path(selected_file_path, selected_file_path_size, chosen)) return;
    open_project(chosen, 0);
}

void zelkor_file_open_when_opened_other_vlx_file()
{
    if (!read_store_item(settings_store, handoff_section, handoff_item, selected_file_path, selected_file_path_size))
        return;
    remove_settings_section(handoff_section);
    // Left in the file, the entry would open this project again at every later start.
    if (const int written = write_settings_store(); written < 0)
        MessageBoxA(nullptr,
                    settings_write_failure_text(
                        written, "您好！无法删除程序目录下zelkor.dat文件中交给本窗口打开的文件记录，以后每次启动都会再次打开此文件，"
                                 "请检查zelkor.dat文件是否可以写入！"),
                    open_title, MB_OK | MB_ICONWARNING);
    if (selected_file_path[0] == '\0') return;
    open_project(selected_file_path, 1);
}

void zelkor_file_save_callback(int, int, void *, int) { save_project_reporting_failure(); }

void Zelkor_SaveAs_Callback(int, int, void *, int)
{
    // Without a project there is nothing to write; the command does nothing.
    if (project_path[0] == '\0') return;
    char chosen[MAX_PATHNAME_LEN] = "";
    const int selected = select_file("zelkor.vlx", "*.vlx", "Save file", VAL_SAVE_BUTTON, 1, 1, chosen);
    if (selected == VAL_NO_FILE_SELECTED) return;
    if (refuse_long_path(chosen, save_title)) return;
    // Onto the open project's own file it is a save.
    if (selected == VAL_EXISTING_FILE_SELECTED && !is_open_project(chosen) && !replace_confirmed(chosen, save_title))
        return;
    // The write replaces an existing file in one step, so it is not deleted first: a failed save
    // leaves it as it was.
    char previous[project_path_size];
    std::strcpy(previous, project_path);
    copy_path(project_path, project_path_size, chosen);
    if (!save_project_reporting_failure()) {
        std::strcpy(project_path, previous);
        return;
    }
    set_title_from_path();
}

void Zelkor_CloseFile_Callback(int, int, void *, int)
{
    if (delete_or_insert_flag_set()) {
        MessageBoxA(nullptr, "您好！请完成删除或插入操作后再关闭！", "删除或插入工作未完成提示信息",
                    MB_OK | MB_ICONWARNING);
        return;
    }
    bool open = project_path[0] != '\0';
    if (open) {
        int answer = MessageBoxA(nullptr, "您好！程序已改变，关闭前需要保存吗？", "保存提示信息",
                                 MB_YESNO | MB_ICONWARNING);
        // A failed save keeps the project open, so the work is not lost.
        if (answer == IDYES && !save_project_reporting_failure()) return;
    }
    next_block_top = first_block_top;
    block_left = first_block_left;
    reload_program_panel();
    if (open) {
        Ini_Dispose(project_store);
        project_store = nullptr;
    }
    project_path[0] = '\0';
    selected_file_path[0] = '\0';
    project_reload_flag = 0;
    forget_project_file();
    zelkor_forget_comment_labels();
    zelkor_clear_parameter_picture();
}

void zelkor_new_file_callback(int, int, void *, int) { start_another_instance(); }

RT_CALLBACK(zelkor_file_open_callback);
RT_CALLBACK(zelkor_file_save_callback);
RT_CALLBACK(Zelkor_SaveAs_Callback);
RT_CALLBACK(Zelkor_CloseFile_Callback);
RT_CALLBACK(zelkor_new_file_callback);
