#include "check.h"

#include "download.h"
#include "fs_name.h"
#include "installer.h"
#include "own_name.h"
#include "runtime.h"
#include "verify.h"
#include "version_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace netupdate {

const char *const signature_failure_text = "您好！更新服务器上的版本信息未通过签名校验，本次不更新，谢谢！";
const char *const installer_failure_text = "您好！下载的更新文件未通过完整性校验，已删除，请以后再试，谢谢！";
const char *const check_failure_title = "brivale更新校验失败提示";
const char *const download_failure_text = "您好！更新文件下载失败，本次不更新，请以后再试，谢谢！";
const char *const download_failure_title = "brivale更新下载失败提示";
const char *const install_failure_text = "您好！更新程序没有安装成功，下次启动时会再次提示更新，谢谢！";
const char *const install_failure_title = "brivale更新安装失败提示";

namespace {

const char *const download_folder = "UpdateBuf";
const char *const buffer_name = "brivale.buf~";
const char *const installer_name = "brivale.exe";

// The version file and its signature come within half a minute between them.
constexpr DownloadLimits version_file_limits{64 * 1024, 20000, 5, 20000};
constexpr DownloadLimits signature_limits{1024, 10000, 5, 10000};
// Where the version file names no installer size.
constexpr long long installer_ceiling = 1024LL * 1024 * 1024;

DownloadLimits installer_limits(std::optional<long long> size, long long unsized_deadline)
{
    if (!size)
        return {installer_ceiling, 60000, 5, unsized_deadline};
    return {*size, 60000, 5, installer_deadline_ms(*size)};
}

struct StoreDeleter {
    void operator()(IniStruct *store) const { Ini_Dispose(store); }
};
using Store = std::unique_ptr<IniStruct, StoreDeleter>;

Store read_store(const std::string &path)
{
    Store store(Ini_New(1));
    Ini_ReadFromFile(store.get(), path.c_str());  // a missing file leaves it empty
    return store;
}

std::string setting(IniText store, const char *item)
{
    char value[1000] = "";
    return Ini_GetStringIntoBuffer(store, "netupdate", item, value, sizeof value) == 1 ? value : "";
}

bool cancelled(const CheckContext &context) { return context.cancel && context.cancel->load(); }

enum class Fetched { Ok, Missing, BadSignature };

// The version file as published, signed by the maker: its bytes are checked and used as they came,
// and kept beside the program under their downloaded name (a file there is never read again).
Fetched fetch_version_file(const CheckContext &context, const std::string &path, std::string *contents)
{
    std::string url = context.settings.server;
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    url += remote_version_path;
    std::string signature;
    Fetched fetched = Fetched::Ok;
    if (download_to_memory(url, contents, version_file_limits, context.cancel) != DownloadResult::Done ||
        download_to_memory(url + ".sig", &signature, signature_limits, context.cancel) != DownloadResult::Done)
        fetched = Fetched::Missing;
    else if (!signature_matches(context.settings.public_key, *contents, signature))
        fetched = Fetched::BadSignature;
    else if (Ini_ReplaceOwnFile(path.c_str(), contents->data(), static_cast<long>(contents->size())) != 0)
        fetched = Fetched::Missing;
    if (fetched != Fetched::Ok)
        fsname::unlink(path);  // never left where it could pass for a published one
    return fetched;
}

// A store of version file bytes held in memory.
struct MemoryLines {
    std::string_view rest;
    LineFile lines = nullptr;
};

int read_memory(void *data, char *buffer, int size)
{
    auto *source = static_cast<MemoryLines *>(data);
    const std::size_t n = std::min(source->rest.size(), static_cast<std::size_t>(size));
    std::memcpy(buffer, source->rest.data(), n);
    source->rest.remove_prefix(n);
    return static_cast<int>(n);
}

int read_memory_line(void *data, char *line, int *end_of_input, int *line_number)
{
    LineFile lines = static_cast<MemoryLines *>(data)->lines;
    const int rc = LineFile_Read(lines, line, INI_MAX_LINE_LENGTH + 1, end_of_input);
    *line_number = LineFile_NumLinesRead(lines);
    return rc;
}

Store store_of(const std::string &bytes)
{
    Store store(Ini_New(1));
    MemoryLines source{bytes};
    source.lines = LineFile_New(read_memory, &source);
    if (store && source.lines)
        Ini_ReadGeneric(store.get(), read_memory_line, &source);  // what cannot be read stays out
    if (source.lines)
        LineFile_Dispose(source.lines);
    return store;
}

void tell_failure(const char *text) { MessageBoxA(nullptr, text, check_failure_title, MB_OK | MB_ICONWARNING); }

void tell_download_failure()
{
    MessageBoxA(nullptr, download_failure_text, download_failure_title, MB_OK | MB_ICONWARNING);
}

void tell_install_failure()
{
    MessageBoxA(nullptr, install_failure_text, install_failure_title, MB_OK | MB_ICONWARNING);
}

// The download folder, opened so that nothing is written through a link put at its name later. A
// fresh installation has none yet: it is made. -1 when there is no folder to be had.
int open_download_folder(const std::string &name)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int folder = fsname::open(name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder >= 0)
            return folder;
        if (errno == ENOENT) {
            if (fsname::mkdir(name, 0755) != 0 && errno != EEXIST)
                return -1;
        } else if (!clear_own_name(name, S_IFDIR)) {
            return -1;
        }
    }
    return -1;
}

// The folder is shown as a folder, while its name is still the folder the download went into;
// never anything else put at its name (a program there would be started).
void show_folder(const std::string &name, int folder)
{
    struct stat named {}, held {};
    if (fsname::lstat(name, &named) == 0 && S_ISDIR(named.st_mode) && ::fstat(folder, &held) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino)
        OpenAsDocument(name.c_str());
}

// The installed version file as it is, to be put back when an installer fails: nothing when there
// is none or it is no small regular file (the update is then offered again all the same).
std::optional<std::string> installed_version_bytes(const std::string &path)
{
    std::optional<fsname::RegularBytes> read =
        fsname::read_regular(path, static_cast<std::size_t>(version_file_limits.max_bytes));
    if (!read || read->more)
        return std::nullopt;
    return std::move(read->bytes);
}

// The installed version stays the one it was: the update is offered again.
void put_back_installed_version(const std::string &path, const std::optional<std::string> &bytes)
{
    if (bytes)
        Ini_ReplaceOwnFile(path.c_str(), bytes->data(), static_cast<long>(bytes->size()));
    else
        fsname::unlink(path);
}

// From the download of the installer to its end. The bytes checked are copied once into a sealed
// file in memory while their digest is taken, and that copy is what starts: a file put at the
// installer's name after the check is never run.
CheckEnd fetch_and_install(const CheckContext &context, int folder, const std::string &address,
                           std::optional<long long> size, const std::string &digest, const std::string &published)
{
    const std::string dir = context.program_dir + "/";
    const DownloadLimits limits = installer_limits(size, context.unsized_installer_deadline);
    if (download_to_file(address, folder, buffer_name, limits, context.cancel) != DownloadResult::Done) {
        if (cancelled(context))
            return CheckEnd::Cancelled;
        tell_download_failure();
        return CheckEnd::NoInstaller;
    }
    const int download = fsname::openat(folder, buffer_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // Checked as it lies first, so that a wrong one takes no memory; then copied and checked again.
    const bool genuine = download >= 0 && !digest.empty() && descriptor_sha256(download, limits.max_bytes) == digest;
    SealedCopy copy = genuine ? seal_copy(download, limits.max_bytes) : SealedCopy{};
    if (digest.empty() || copy.digest != digest) {
        if (download >= 0)
            ::close(download);
        if (copy.fd >= 0)
            ::close(copy.fd);
        fsname::unlinkat(folder, buffer_name);
        tell_failure(installer_failure_text);
        return CheckEnd::InstallerRejected;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } keep_copy{copy.fd};

    show_folder(dir + download_folder, folder);
    // Kept for the user to run later, as the question says; made runnable through the file
    // downloaded, never through a name.
    const bool in_place =
        ::fchmod(download, 0700) == 0 && fsname::renameat(folder, buffer_name, installer_name) == 0;
    ::close(download);
    if (!in_place) {
        fsname::unlinkat(folder, buffer_name);
        tell_download_failure();
        return CheckEnd::NoInstaller;
    }

    if (cancelled(context))
        return CheckEnd::Cancelled;
    if (MessageBoxA(nullptr,
                    "文件下载程序,需要立即安装吗?如果现在不安装,下次需要安装的时候请手动运行根目录下面的UpdateBuf\\brivale.exe即可;",
                    "brivale有更新版本下载完成提示", MB_YESNO | MB_ICONINFORMATION) != IDYES)
        return CheckEnd::Deferred;
    if (cancelled(context))
        return CheckEnd::Cancelled;
    const pid_t installer = start_sealed(copy.fd);
    if (installer < 0) {
        tell_install_failure();
        return CheckEnd::StartFailed;
    }
    // A started installer makes the new version, as it was checked, the installed one, unless it
    // reports failure.
    const std::string installed = dir + local_version_file;
    const std::optional<std::string> before = installed_version_bytes(installed);
    if (Ini_ReplaceOwnFile(installed.c_str(), published.data(), static_cast<long>(published.size())) == 0)
        fsname::unlink(dir + remote_version_file);
    switch (wait_installer(installer, context.cancel)) {
    case InstallEnd::Succeeded:
        return CheckEnd::Started;
    case InstallEnd::Failed:
        put_back_installed_version(installed, before);
        tell_install_failure();
        return CheckEnd::InstallFailed;
    case InstallEnd::Cancelled:
        put_back_installed_version(installed, before);
        return CheckEnd::Cancelled;
    }
    return CheckEnd::InstallFailed;
}

}  // namespace

UpdateSettings load_settings(const std::string &program_dir)
{
    Store store = read_store(program_dir + "/" + settings_file);
    return {setting(store.get(), "server"), setting(store.get(), "public_key"), setting(store.get(), "developer_site"),
            setting(store.get(), "customiser_site")};
}

CheckEnd run_version_check(const CheckContext &context)
{
    const std::string dir = context.program_dir + "/";
    const std::string downloaded = dir + remote_version_file;

    Store local = read_store(dir + local_version_file);
    double installed = version_number(local.get());
    if (context.settings.server.empty() || !valid_public_key(context.settings.public_key))
        return CheckEnd::NotConfigured;

    std::string published;
    switch (fetch_version_file(context, downloaded, &published)) {
    case Fetched::Ok:
        break;
    case Fetched::Missing:
        return cancelled(context) ? CheckEnd::Cancelled : CheckEnd::NoVersionFile;
    case Fetched::BadSignature:
        tell_failure(signature_failure_text);
        return CheckEnd::BadSignature;
    }
    Store remote = store_of(published);
    double offered = version_number(remote.get());
    std::string address = version_value(remote.get(), installer_address_item);
    std::string message = version_value(remote.get(), message_item);
    std::string digest = version_value(remote.get(), installer_digest_item);
    std::optional<long long> size = stated_installer_size(remote.get(), installer_ceiling);
    if (!(installed < offered))
        return CheckEnd::NotNewer;

    if (cancelled(context))
        return CheckEnd::Cancelled;
    if (MessageBoxA(nullptr, message.c_str(), "brivale有更新版本提示", MB_YESNO | MB_ICONINFORMATION) != IDYES)
        return CheckEnd::Declined;
    if (cancelled(context))
        return CheckEnd::Cancelled;

    const int folder = open_download_folder(dir + download_folder);
    if (folder < 0) {
        tell_download_failure();
        return CheckEnd::NoInstaller;
    }
    const CheckEnd end = fetch_and_install(context, folder, address, size, digest, published);
    ::close(folder);
    return end;
}

}  // namespace netupdate
