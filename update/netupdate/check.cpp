#include "check.h"

#include "download.h"
#include "fs_name.h"
#include "runtime.h"
#include "verify.h"
#include "version_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace netupdate {

const char *const signature_failure_text = "您好！更新服务器上的版本信息未通过签名校验，本次不更新，谢谢！";
const char *const installer_failure_text = "您好！下载的更新文件未通过完整性校验，已删除，请以后再试，谢谢！";
const char *const check_failure_title = "brivale更新校验失败提示";
const char *const download_failure_text = "您好！更新文件下载失败，本次不更新，请以后再试，谢谢！";
const char *const download_failure_title = "brivale更新下载失败提示";

namespace {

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

// The version file as published: downloaded beside the program and signed by the maker.
Fetched fetch_version_file(const CheckContext &context, const std::string &path)
{
    std::string url = context.settings.server;
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    url += remote_version_path;
    if (download_to_file(url, path, version_file_limits, context.cancel) != DownloadResult::Done)
        return Fetched::Missing;
    std::string signature, contents;
    Fetched fetched = Fetched::Ok;
    if (download_to_memory(url + ".sig", &signature, signature_limits, context.cancel) != DownloadResult::Done)
        fetched = Fetched::Missing;
    else if (!read_whole_file(path, &contents) || !signature_matches(context.settings.public_key, contents, signature))
        fetched = Fetched::BadSignature;
    if (fetched != Fetched::Ok)
        fsname::unlink(path);  // never left where it could pass for a published one
    return fetched;
}

void tell_failure(const char *text) { MessageBoxA(nullptr, text, check_failure_title, MB_OK | MB_ICONWARNING); }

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
    const std::string buffer = dir + "UpdateBuf/brivale.buf~";
    const std::string installer = dir + "UpdateBuf/brivale.exe";

    Store local = read_store(dir + local_version_file);
    double installed = version_number(local.get());
    if (context.settings.server.empty() || !valid_public_key(context.settings.public_key))
        return CheckEnd::NotConfigured;

    switch (fetch_version_file(context, downloaded)) {
    case Fetched::Ok:
        break;
    case Fetched::Missing:
        return cancelled(context) ? CheckEnd::Cancelled : CheckEnd::NoVersionFile;
    case Fetched::BadSignature:
        tell_failure(signature_failure_text);
        return CheckEnd::BadSignature;
    }
    Store remote = read_store(downloaded);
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

    // A fresh installation has no download folder yet; a folder that cannot be made fails the
    // download below like any other.
    fsname::mkdir(dir + "UpdateBuf", 0755);
    const DownloadLimits limits = installer_limits(size, context.unsized_installer_deadline);
    if (download_to_file(address, buffer, limits, context.cancel) != DownloadResult::Done) {
        if (cancelled(context))
            return CheckEnd::Cancelled;
        MessageBoxA(nullptr, download_failure_text, download_failure_title, MB_OK | MB_ICONWARNING);
        return CheckEnd::NoInstaller;
    }
    if (digest.empty() || file_sha256(buffer) != digest) {
        fsname::unlink(buffer);
        tell_failure(installer_failure_text);
        return CheckEnd::InstallerRejected;
    }

    OpenDocumentInDefaultViewer((dir + "UpdateBuf").c_str(), 1);
    fsname::rename(buffer, installer);  // replaces an older installer in one step
    fsname::chmod(installer, 0700);

    if (cancelled(context))
        return CheckEnd::Cancelled;
    if (MessageBoxA(nullptr,
                    "文件下载程序,需要立即安装吗?如果现在不安装,下次需要安装的时候请手动运行根目录下面的UpdateBuf\\brivale.exe即可;",
                    "brivale有更新版本下载完成提示", MB_YESNO | MB_ICONINFORMATION) != IDYES)
        return CheckEnd::Deferred;
    // The file may have changed while the question was open.
    if (file_sha256(installer) != digest) {
        fsname::unlink(installer);
        tell_failure(installer_failure_text);
        return CheckEnd::InstallerRejected;
    }
    const char *const no_arguments[] = {nullptr};
    if (LaunchProgram(installer.c_str(), no_arguments) != 0)
        return CheckEnd::StartFailed;
    // Only a started installer makes the new version the installed one.
    fsname::rename(downloaded, dir + local_version_file);
    return CheckEnd::Started;
}

}  // namespace netupdate
