#include "download.h"
#include "http_server.h"
#include "netupdate_uir.h"
#include "release.h"
#include "runtime.h"
#include "runtime_testing.h"
#include "test_child.h"
#include "updater.h"
#include "verify.h"
#include "version_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using netupdate::CheckEnd;

const std::string offer_title = "brivale有更新版本提示";
const std::string done_title = "brivale有更新版本下载完成提示";
const char *const installer_path = "/files/brivale-setup.bin";

std::string file_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Updater : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt_test::start();
        server = std::make_unique<TestHttpServer>();  // needs the application's event loop
        dir = rt_test::usePrivateProgramDirectory();
        fs::create_directory(dir + "/UpdateBuf");
        configure(server->base(), key().public_hex);
    }

    static const netupdate::SigningKey &key()
    {
        static const netupdate::SigningKey maker = netupdate::new_signing_key();
        return maker;
    }

    void configure(const std::string &base, const std::string &public_key)
    {
        std::ofstream(dir + "/netupdate.ini") << "[netupdate]\nserver = " << base << "\npublic_key = " << public_key
                                              << "\ndeveloper_site = https://dev.example\n";
    }

    void install_version(const char *version)
    {
        ASSERT_EQ(netupdate::write_version_file(dir + "/version.dll", {version, "", "", "", ""}), 0);
    }

    // Puts a version file, its signature and the installer on the server->
    void publish(const char *version, const std::string &installer, const std::string &address = "",
                 const std::string &size = "")
    {
        std::string local = dir + "/../published-" + std::to_string(::getpid()) + ".dll";
        std::ofstream(local + ".bin", std::ios::binary) << installer;
        netupdate::VersionFields fields{version, address.empty() ? server->base() + installer_path : address,
                                        netupdate::file_sha256(local + ".bin"), "新版本修正了串口问题", size};
        ASSERT_EQ(netupdate::write_version_file(local, fields), 0);
        version_file = file_bytes(local);
        server->serve(netupdate::remote_version_path, {200, version_file, ""});
        server->serve(std::string(netupdate::remote_version_path) + ".sig", {200, netupdate::sign(key(), version_file), ""});
        server->serve(installer_path, {200, installer, ""});
        fs::remove(local);
        fs::remove(local + ".bin");
    }

    // One run of the program: start, the check on its worker, then the quit timer's tick.
    CheckEnd run()
    {
        EXPECT_EQ(netupdate_start(), 0);
        rt_test::waitPool();
        int enabled = 0;
        EXPECT_EQ(GetCtrlAttribute(netupdate_panel(), TIMER_QUIT, ATTR_ENABLED, &enabled), 0);
        EXPECT_EQ(enabled, 1) << "the quit timer is on once the check is over";
        rt_test::advanceTimers(1.0);
        QTimer::singleShot(3000, [] { QuitUserInterface(99); });
        EXPECT_EQ(RunUserInterface(), 0) << "the quit timer ended the program";
        EXPECT_TRUE(netupdate_finish());
        EXPECT_EQ(rt_test::pendingAnswers(), 0);
        return netupdate_last_check();
    }

    // The check alone on a worker, with a context the test sets up.
    CheckEnd check(const netupdate::CheckContext &context)
    {
        struct Job {
            const netupdate::CheckContext *context;
            CheckEnd end;
        } job{&context, CheckEnd::Cancelled};
        int pool = 0;
        EXPECT_EQ(CmtNewThreadPool(1, &pool), 0);
        auto work = [](void *data) {
            auto *j = static_cast<Job *>(data);
            j->end = netupdate::run_version_check(*j->context);
            return 0;
        };
        EXPECT_GE(CmtScheduleThreadPoolFunction(pool, work, &job, nullptr), 0);
        rt_test::waitPool();
        EXPECT_EQ(rt_test::pendingAnswers(), 0);
        return job.end;
    }

    netupdate::CheckContext context() const { return {dir, netupdate::load_settings(dir)}; }

    std::vector<rt_test::PopupRecord> boxes() const
    {
        std::vector<rt_test::PopupRecord> shown;
        for (const auto &p : rt_test::popups())
            if (p.api == "MessageBoxA")
                shown.push_back(p);
        return shown;
    }

    // An installer that notes each run, and how many arguments it was given, in ran.txt of the
    // program folder.
    std::string installer_noting(const std::string &word) const
    {
        return "#!/bin/sh\necho " + word + " $# >> '" + dir + "/ran.txt'\n";
    }
    std::string runs() const { return file_bytes(dir + "/ran.txt"); }

    // A run offering version 1.6 over 1.5 with an installer noting "checked", and the user saying
    // Yes to both questions.
    CheckEnd install_checked()
    {
        install_version("1.5");
        publish("1.6", installer_noting("checked"));
        fs::remove(dir + "/ran.txt");
        rt_test::clearRecords();
        rt_test::answerMessageBox(IDYES);
        rt_test::answerMessageBox(IDYES);
        return run();
    }

    bool program_started() const
    {
        for (const auto &o : rt_test::opened())
            if (o.kind == "program")
                return true;
        return false;
    }

    std::unique_ptr<TestHttpServer> server;
    std::string dir;
    std::string version_file;
};

TEST_F(Updater, NewerVersionIsOfferedCheckedAndStarted)
{
    install_version("1.5");
    const std::string script = installer_noting("installing");
    publish("1.6", script);
    rt_test::answerMessageBox(IDYES);
    rt_test::answerMessageBox(IDYES);
    EXPECT_EQ(run(), CheckEnd::Started);

    auto shown = boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, offer_title);
    EXPECT_EQ(shown[0].text, "新版本修正了串口问题");
    EXPECT_EQ(shown[0].style, MB_YESNO | MB_ICONINFORMATION);
    EXPECT_EQ(shown[1].title, done_title);
    EXPECT_EQ(shown[1].style, MB_YESNO | MB_ICONINFORMATION);

    const std::string installer = dir + "/UpdateBuf/brivale.exe";
    EXPECT_EQ(file_bytes(installer), script) << "kept for the user to run later";
    EXPECT_FALSE(fs::exists(dir + "/UpdateBuf/brivale.buf~"));
    EXPECT_EQ(runs(), "installing 0\n") << "started once, with no arguments, and ran to its end";
    EXPECT_EQ(file_bytes(dir + "/version.dll"), version_file) << "the new version is now the installed one";
    EXPECT_FALSE(fs::exists(dir + "/" + netupdate::remote_version_file));
    bool folder_shown = false;
    for (const auto &o : rt_test::opened())
        folder_shown |= o.kind == "document" && o.path == dir + "/UpdateBuf";
    EXPECT_TRUE(folder_shown);
    EXPECT_FALSE(program_started()) << "nothing is started by its name";
}

TEST_F(Updater, InstallLaterKeepsTheInstalledVersion)
{
    install_version("1.5");
    publish("1.6", "setup");
    rt_test::answerMessageBox(IDYES);
    rt_test::answerMessageBox(IDNO);
    std::string before = file_bytes(dir + "/version.dll");
    EXPECT_EQ(run(), CheckEnd::Deferred);
    EXPECT_EQ(file_bytes(dir + "/UpdateBuf/brivale.exe"), "setup");
    EXPECT_EQ(file_bytes(dir + "/version.dll"), before);
    EXPECT_FALSE(program_started());

    // The next run offers the same update again.
    rt_test::clearRecords();
    rt_test::answerMessageBox(IDNO);
    EXPECT_EQ(run(), CheckEnd::Declined);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].title, offer_title);
}

TEST_F(Updater, OnlyANewerNumberIsOffered)
{
    struct Case {
        const char *installed;  // nullptr: no version.dll
        const char *offered;
        bool offer;
    } cases[] = {{"1.5", "1.6", true}, {"1.6", "1.6", false}, {"10", "2", false}, {nullptr, "0.1", true},
                 {"1.5", "junk", false}, {"1", "1.0", false}};
    for (const auto &c : cases) {
        fs::remove(dir + "/version.dll");
        if (c.installed)
            install_version(c.installed);
        publish(c.offered, "setup");
        rt_test::clearRecords();
        if (c.offer)
            rt_test::answerMessageBox(IDNO);
        auto before = server->requested().size();
        EXPECT_EQ(run(), c.offer ? CheckEnd::Declined : CheckEnd::NotNewer) << c.offered;
        EXPECT_EQ(boxes().size(), c.offer ? 1u : 0u) << c.offered;
        // Nothing but the version file and its signature is fetched.
        EXPECT_EQ(server->requested().size() - before, 2u) << c.offered;
        EXPECT_TRUE(fs::exists(dir + "/" + netupdate::remote_version_file)) << "stays under its downloaded name";
    }
}

TEST_F(Updater, AlteredInstallerIsRefusedWithAMessage)
{
    install_version("1.5");
    publish("1.6", "the real installer");
    server->serve(installer_path, {200, "something else", ""});
    std::string before = file_bytes(dir + "/version.dll");
    rt_test::answerMessageBox(IDYES);
    rt_test::answerMessageBox(IDOK);
    EXPECT_EQ(run(), CheckEnd::InstallerRejected);
    auto shown = boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].title, netupdate::check_failure_title);
    EXPECT_EQ(shown[1].text, netupdate::installer_failure_text);
    EXPECT_FALSE(fs::exists(dir + "/UpdateBuf/brivale.buf~"));
    EXPECT_FALSE(fs::exists(dir + "/UpdateBuf/brivale.exe"));
    EXPECT_EQ(file_bytes(dir + "/version.dll"), before);
    EXPECT_FALSE(program_started());
    EXPECT_TRUE(rt_test::opened().empty()) << "not even the folder is shown";
}

TEST_F(Updater, VersionFileWithoutTheMakersSignatureIsRefusedWithAMessage)
{
    install_version("1.5");
    publish("1.6", "setup");
    netupdate::SigningKey stranger = netupdate::new_signing_key();
    server->serve(std::string(netupdate::remote_version_path) + ".sig", {200, netupdate::sign(stranger, version_file), ""});
    rt_test::answerMessageBox(IDOK);
    EXPECT_EQ(run(), CheckEnd::BadSignature);
    auto shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, netupdate::signature_failure_text);
    EXPECT_FALSE(fs::exists(dir + "/" + netupdate::remote_version_file));
    EXPECT_EQ(std::count(server->requested().begin(), server->requested().end(), installer_path), 0);
}

TEST_F(Updater, QuietEndsWithoutAnOffer)
{
    install_version("1.5");
    publish("1.6", "setup");
    struct Case {
        const char *name;
        std::string base;
        std::string public_key;
        std::vector<std::pair<std::string, HttpResponse>> served;
        CheckEnd end;
    } cases[] = {
        {"no server set", "", key().public_hex, {}, CheckEnd::NotConfigured},
        {"no public key", server->base(), "", {}, CheckEnd::NotConfigured},
        {"unreachable", unreachable_base(), key().public_hex, {}, CheckEnd::NoVersionFile},
        {"not found", server->base(), key().public_hex, {{netupdate::remote_version_path, {404, "gone", ""}}},
         CheckEnd::NoVersionFile},
        {"unsigned", server->base(), key().public_hex,
         {{std::string(netupdate::remote_version_path) + ".sig", {404, "", ""}}}, CheckEnd::NoVersionFile},
        {"too large", server->base(), key().public_hex,
         {{netupdate::remote_version_path, {200, std::string(70000, 'x'), ""}}}, CheckEnd::NoVersionFile},
        {"file scheme", "file:///etc", key().public_hex, {}, CheckEnd::NoVersionFile},
    };
    for (const auto &c : cases) {
        publish("1.6", "setup");
        for (const auto &[path, response] : c.served)
            server->serve(path, response);
        configure(c.base, c.public_key);
        fs::remove(dir + "/" + netupdate::remote_version_file);
        rt_test::clearRecords();
        auto before = server->requested().size();
        EXPECT_EQ(run(), c.end) << c.name;
        EXPECT_TRUE(boxes().empty()) << c.name;
        EXPECT_FALSE(fs::exists(dir + "/" + netupdate::remote_version_file)) << c.name;
        if (c.end == CheckEnd::NotConfigured) {
            EXPECT_EQ(server->requested().size(), before) << c.name << ": nothing is fetched";
        }
    }
}

TEST_F(Updater, RedirectsAreFollowedAFewTimesOnly)
{
    install_version("1.5");
    publish("1.6", "setup");
    // The version file moved once: followed.
    server->serve(netupdate::remote_version_path, {302, "", server->base() + "/moved"});
    server->serve("/moved", {200, version_file, ""});
    rt_test::answerMessageBox(IDNO);
    EXPECT_EQ(run(), CheckEnd::Declined);

    // A long chain of redirects ends the check after the download's limit of hops. The file waits at
    // the chain's far end, where a check without a limit would find it. Every hop has an address of its
    // own and is counted once: the network layer sometimes sends one request on two connections when
    // the server closes each of them, which is no extra hop.
    rt_test::clearRecords();
    const int limit = netupdate::DownloadLimits{0}.max_redirects;
    const int chain = limit + 5;
    auto hop = [](int n) { return "/hop/" + std::to_string(n); };
    server->serve(netupdate::remote_version_path, {302, "", server->base() + hop(1)});
    for (int n = 1; n < chain; ++n)
        server->serve(hop(n), {302, "", server->base() + hop(n + 1)});
    server->serve(hop(chain), {200, version_file, ""});
    EXPECT_EQ(run(), CheckEnd::NoVersionFile);
    std::set<std::string> followed;
    for (const auto &path : server->requested())
        if (path.starts_with("/hop/"))
            followed.insert(path);
    EXPECT_EQ(followed.size(), static_cast<std::size_t>(limit));
}

TEST_F(Updater, InstallerOnlyFromAWebAddress)
{
    install_version("1.5");
    std::ofstream(dir + "/local-setup") << "setup";
    publish("1.6", "setup", "file://" + dir + "/local-setup");
    rt_test::answerMessageBox(IDYES);
    rt_test::answerMessageBox(IDOK);
    EXPECT_EQ(run(), CheckEnd::NoInstaller);
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[1].text, netupdate::download_failure_text);
    EXPECT_FALSE(fs::exists(dir + "/UpdateBuf/brivale.buf~"));
}

// A fresh installation has no download folder: it is made, and the update goes on.
TEST_F(Updater, MissingDownloadFolderIsMade)
{
    fs::remove_all(dir + "/UpdateBuf");
    install_version("1.5");
    publish("1.6", installer_noting("installing"));
    rt_test::answerMessageBox(IDYES);
    rt_test::answerMessageBox(IDYES);
    EXPECT_EQ(run(), CheckEnd::Started);
    EXPECT_EQ(file_bytes(dir + "/UpdateBuf/brivale.exe"), installer_noting("installing"));
    EXPECT_EQ(runs(), "installing 0\n");
}

// Addresses are GBK like every text the release tool stores: a Chinese one is fetched, as the
// network spells it (UTF-8, percent-encoded).
TEST_F(Updater, InstallerAtAChineseAddressIsFetched)
{
    install_version("1.5");
    const std::string script = installer_noting("installing");
    publish("1.6", script, server->base() + "/更新/安装.bin");
    server->serve("/%E6%9B%B4%E6%96%B0/%E5%AE%89%E8%A3%85.bin", {200, script, ""});
    rt_test::answerMessageBox(IDYES);
    rt_test::answerMessageBox(IDYES);
    EXPECT_EQ(run(), CheckEnd::Started);
    EXPECT_EQ(file_bytes(dir + "/UpdateBuf/brivale.exe"), script);
    EXPECT_EQ(runs(), "installing 0\n");
}

// After Yes, a download that does not arrive, or cannot be put in its place, is told, never passed
// over in silence, and nothing is offered for installation.
TEST_F(Updater, FailedInstallerDownloadIsTold)
{
    install_version("1.5");
    enum Taken { nothing, folder_by_a_file, installer_name_by_a_folder };
    struct Case {
        const char *what;
        HttpResponse installer;
        Taken taken;
    } cases[] = {
        {"not found", {404, "gone", ""}, nothing},
        {"server error", {500, "", ""}, nothing},
        {"download folder taken by a file", {200, installer_noting("installing"), ""}, folder_by_a_file},
        {"installer's name taken by a folder", {200, installer_noting("installing"), ""}, installer_name_by_a_folder},
    };
    for (const auto &c : cases) {
        fs::remove_all(dir + "/UpdateBuf");
        if (c.taken == folder_by_a_file)
            std::ofstream(dir + "/UpdateBuf") << "not a folder";
        if (c.taken == installer_name_by_a_folder)
            fs::create_directories(dir + "/UpdateBuf/brivale.exe/held");
        publish("1.6", installer_noting("installing"));
        server->serve(installer_path, c.installer);
        std::string before = file_bytes(dir + "/version.dll");
        rt_test::clearRecords();
        rt_test::answerMessageBox(IDYES);
        rt_test::answerMessageBox(IDOK);
        EXPECT_EQ(run(), CheckEnd::NoInstaller) << c.what;
        auto shown = boxes();
        ASSERT_EQ(shown.size(), 2u) << c.what;
        EXPECT_EQ(shown[1].title, netupdate::download_failure_title) << c.what;
        EXPECT_EQ(shown[1].text, netupdate::download_failure_text) << c.what;
        EXPECT_EQ(shown[1].style, MB_OK | MB_ICONWARNING) << c.what;
        EXPECT_EQ(file_bytes(dir + "/version.dll"), before) << c.what;
        EXPECT_FALSE(fs::exists(dir + "/UpdateBuf/brivale.buf~")) << c.what;
        EXPECT_FALSE(fs::exists(dir + "/ran.txt")) << c.what;
        EXPECT_FALSE(program_started()) << c.what;
    }
    fs::remove_all(dir + "/UpdateBuf");
}

// An installer that cannot start, or that ends with a failure, is told, and the update stays
// offered: the installed version is the one before.
TEST_F(Updater, InstallerThatCannotStartOrFailsIsToldAndOfferedAgain)
{
    struct Case {
        const char *what;
        std::string installer;
        bool installed;  // a version.dll before
        CheckEnd end;
    } cases[] = {
        {"not a program", "setup", true, CheckEnd::StartFailed},
        {"no interpreter", "#!/nonexistent/interpreter\n", true, CheckEnd::StartFailed},
        {"exits with a failure", "#!/bin/sh\nexit 3\n", true, CheckEnd::InstallFailed},
        {"killed", "#!/bin/sh\nkill -9 $$\n", true, CheckEnd::InstallFailed},
        {"fails on a first installation", "#!/bin/sh\nexit 1\n", false, CheckEnd::InstallFailed},
    };
    for (const auto &c : cases) {
        fs::remove(dir + "/version.dll");
        if (c.installed)
            install_version("1.5");
        const std::string before = file_bytes(dir + "/version.dll");
        publish("1.6", c.installer);
        rt_test::clearRecords();
        rt_test::answerMessageBox(IDYES);
        rt_test::answerMessageBox(IDYES);
        rt_test::answerMessageBox(IDOK);
        EXPECT_EQ(run(), c.end) << c.what;
        auto shown = boxes();
        ASSERT_EQ(shown.size(), 3u) << c.what;
        EXPECT_EQ(shown[2].title, netupdate::install_failure_title) << c.what;
        EXPECT_EQ(shown[2].text, netupdate::install_failure_text) << c.what;
        EXPECT_EQ(shown[2].style, MB_OK | MB_ICONWARNING) << c.what;
        EXPECT_EQ(fs::exists(dir + "/version.dll"), c.installed) << c.what;
        EXPECT_EQ(file_bytes(dir + "/version.dll"), before) << c.what;

        rt_test::clearRecords();
        rt_test::answerMessageBox(IDNO);
        EXPECT_EQ(run(), CheckEnd::Declined) << c.what << ": offered again";
    }
}

// What starts is the installer whose bytes were checked: another program put at its name after the
// check (here over and over, from the moment it is there) never runs in its place.
TEST_F(Updater, InstallerSwappedAfterItsCheckNeverRuns)
{
    const std::string installer = dir + "/UpdateBuf/brivale.exe";
    const std::string other = "#!/bin/sh\necho other $# >> '" + dir + "/ran.txt'\n";
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        const std::string spare = dir + "/UpdateBuf/spare";
        while (!stop) {
            if (file_bytes(installer) != other && fs::exists(installer)) {
                std::ofstream(spare, std::ios::binary) << other;
                fs::permissions(spare, fs::perms::owner_all);
                std::error_code ignored;
                fs::rename(spare, installer, ignored);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(install_checked(), CheckEnd::Started) << round;
        EXPECT_EQ(runs(), "checked 0\n") << round;
        EXPECT_EQ(file_bytes(dir + "/version.dll"), version_file) << round;
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(file_bytes(installer), other) << "the name was taken over while the check ran";
}

// What the check uses of the version file, and what becomes the installed one, are the bytes whose
// signature was checked: a forged version file put at its downloaded name over and over is never
// read.
TEST_F(Updater, VersionFileSwappedAfterItsCheckIsNeverUsed)
{
    const std::string forged_path = dir + "/forged.dll";
    ASSERT_EQ(netupdate::write_version_file(forged_path, {"9", server->base() + "/forged", "", "forged", ""}), 0);
    const std::string forged = file_bytes(forged_path);
    const std::string name = dir + "/" + netupdate::remote_version_file;
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        const std::string spare = dir + "/spare.dll";
        while (!stop) {
            std::ofstream(spare, std::ios::binary) << forged;
            std::error_code ignored;
            fs::rename(spare, name, ignored);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(install_checked(), CheckEnd::Started) << round;
        ASSERT_FALSE(boxes().empty()) << round;
        EXPECT_EQ(boxes()[0].text, "新版本修正了串口问题") << round;
        EXPECT_EQ(runs(), "checked 0\n") << round;
        EXPECT_EQ(file_bytes(dir + "/version.dll"), version_file) << round;
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(std::count(server->requested().begin(), server->requested().end(), "/forged"), 0);
}

// The download folder is the updater's own: a folder put elsewhere in its place (a link to a
// program) while the installer comes is neither written through nor opened, let alone started.
TEST_F(Updater, DownloadFolderReplacedByALinkIsNeitherUsedNorOpened)
{
    install_version("1.5");
    const std::string script = installer_noting("checked");
    publish("1.6", script);
    const std::string program = dir + "/elsewhere.sh";
    std::ofstream(program) << "#!/bin/sh\necho other >> '" + dir + "/ran.txt'\n";
    fs::permissions(program, fs::perms::owner_all);
    HttpResponse answer{200, script, ""};
    answer.before_body = [&] {
        fs::rename(dir + "/UpdateBuf", dir + "/UpdateBuf.moved");
        fs::create_symlink(program, dir + "/UpdateBuf");
    };
    server->serve(installer_path, answer);
    rt_test::answerMessageBox(IDYES);
    rt_test::answerMessageBox(IDYES);
    EXPECT_EQ(run(), CheckEnd::Started);
    EXPECT_EQ(runs(), "checked 0\n");
    EXPECT_EQ(file_bytes(dir + "/UpdateBuf.moved/brivale.exe"), script) << "kept in the folder it came into";
    EXPECT_TRUE(rt_test::opened().empty()) << "nothing is opened at the folder's name";
    fs::remove(dir + "/UpdateBuf");
    fs::remove_all(dir + "/UpdateBuf.moved");
}

// Whatever holds nothing and stands at the download folder's name gives way to a folder; the
// installer never goes where a link leads.
TEST_F(Updater, DownloadFolderNameHoldingALinkOrFifoBecomesAFolder)
{
    fs::create_directory(dir + "/elsewhere");
    std::ofstream(dir + "/program.sh") << "#!/bin/sh\n";
    fs::permissions(dir + "/program.sh", fs::perms::owner_all);
    struct Case {
        const char *what;
        std::function<void(const std::string &)> plant;
    } cases[] = {
        {"link to a folder", [&](const std::string &name) { fs::create_directory_symlink(dir + "/elsewhere", name); }},
        {"link to a program", [&](const std::string &name) { fs::create_symlink(dir + "/program.sh", name); }},
        {"dangling link", [&](const std::string &name) { fs::create_symlink(dir + "/nowhere", name); }},
        {"FIFO", [](const std::string &name) { ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0); }},
    };
    for (const auto &c : cases) {
        fs::remove_all(dir + "/UpdateBuf");
        c.plant(dir + "/UpdateBuf");
        EXPECT_EQ(install_checked(), CheckEnd::Started) << c.what;
        EXPECT_EQ(runs(), "checked 0\n") << c.what;
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(dir + "/UpdateBuf"))) << c.what;
        EXPECT_EQ(file_bytes(dir + "/UpdateBuf/brivale.exe"), installer_noting("checked")) << c.what;
        EXPECT_TRUE(fs::is_empty(dir + "/elsewhere")) << c.what;
        EXPECT_EQ(file_bytes(dir + "/program.sh"), "#!/bin/sh\n") << c.what;
    }
}

TEST_F(Updater, ExitFromTheTrayStopsARunningDownload)
{
    install_version("1.5");
    publish("1.6", "setup");
    server->serve(netupdate::remote_version_path, {200, "", "", true});
    ASSERT_EQ(netupdate_start(), 0);
    while (server->requested().empty())
        rt_test::processEvents();
    EXPECT_TRUE(rt_test::trayPick(netupdate_tray_icon(), 4));
    QTimer::singleShot(3000, [] { QuitUserInterface(99); });
    EXPECT_EQ(RunUserInterface(), 0);
    EXPECT_TRUE(netupdate_finish()) << "the check ended without waiting for the transfer's time-out";
    EXPECT_EQ(netupdate_last_check(), CheckEnd::Cancelled);
    EXPECT_TRUE(boxes().empty());
    EXPECT_FALSE(fs::exists(dir + "/" + netupdate::remote_version_file));
}

// The installer ends with the updater: "exit" from the tray while it runs ends it (and what it
// started), and the update is offered again.
TEST_F(Updater, ExitFromTheTrayEndsARunningInstaller)
{
    install_version("1.5");
    const std::string before = file_bytes(dir + "/version.dll");
    const std::string note = " >> '" + dir + "/ran.txt'\n";
    publish("1.6", "#!/bin/sh\necho started" + note + "sleep 20\necho finished" + note);
    rt_test::answerMessageBox(IDYES);
    rt_test::answerMessageBox(IDYES);
    ASSERT_EQ(netupdate_start(), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (runs().empty() && std::chrono::steady_clock::now() < deadline)
        rt_test::processEvents();
    ASSERT_EQ(runs(), "started\n");
    EXPECT_TRUE(rt_test::trayPick(netupdate_tray_icon(), 4));
    QTimer::singleShot(3000, [] { QuitUserInterface(99); });
    EXPECT_EQ(RunUserInterface(), 0);
    const auto ending = std::chrono::steady_clock::now();
    EXPECT_TRUE(netupdate_finish());
    EXPECT_LT(std::chrono::steady_clock::now() - ending, std::chrono::seconds(5)) << "not waited out";
    EXPECT_EQ(netupdate_last_check(), CheckEnd::Cancelled);
    EXPECT_EQ(file_bytes(dir + "/version.dll"), before);
    EXPECT_EQ(runs(), "started\n");
}

// A server that sends a byte now and then keeps no transfer's idle time-out from running out; the
// check still ends, by the download's own deadline.
TEST_F(Updater, TricklingVersionFileEndsByItsDeadline)
{
    install_version("1.5");
    publish("1.6", "setup");
    server->serve(netupdate::remote_version_path, {200, version_file, "", false, 1000});
    EXPECT_EQ(run(), CheckEnd::NoVersionFile);
    EXPECT_TRUE(boxes().empty());
    EXPECT_FALSE(fs::exists(dir + "/" + netupdate::remote_version_file));
}

// The installer is taken no further than the size the signed version file states, and it is taken
// as it comes: a server sending far more (without saying how much) is stopped soon after that size.
TEST_F(Updater, InstallerPastItsStatedSizeIsStoppedThere)
{
    install_version("1.5");
    publish("1.6", "setup", "", "5");
    const long long served = 512LL << 20;
    server->serve(installer_path, {200, "", "", false, 0, served});
    rt_test::answerMessageBox(IDYES);
    rt_test::answerMessageBox(IDOK);
    EXPECT_EQ(run(), CheckEnd::NoInstaller);
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[1].text, netupdate::download_failure_text);
    EXPECT_LT(server->streamed(), 64LL << 20) << "the download went on past the stated size";
    EXPECT_FALSE(fs::exists(dir + "/UpdateBuf/brivale.buf~"));
    EXPECT_FALSE(fs::exists(dir + "/UpdateBuf/brivale.exe"));
}

// An installer whose size the version file does not state, sent a byte now and then, is given up
// by its own deadline, and the failure is told.
TEST_F(Updater, TricklingInstallerOfNoStatedSizeEndsByItsDeadline)
{
    install_version("1.5");
    publish("1.6", "setup");
    server->serve(installer_path, {200, std::string(100000, 'x'), "", false, 20});
    rt_test::answerMessageBox(IDYES);
    rt_test::answerMessageBox(IDOK);
    netupdate::CheckContext quick = context();
    quick.unsized_installer_deadline = 1500;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(check(quick), CheckEnd::NoInstaller);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[1].text, netupdate::download_failure_text);
    EXPECT_FALSE(fs::exists(dir + "/UpdateBuf/brivale.buf~"));
    EXPECT_LE(netupdate::unsized_installer_deadline_ms, 10 * 60 * 1000) << "a check holds the lock for minutes at most";
}

TEST_F(Updater, InstallerSizeIsReadFromTheVersionFile)
{
    const long long ceiling = 1000;
    struct Case {
        const char *text;
        long long size;
    } cases[] = {{"5", 5}, {"1000", 1000}, {"", ceiling}, {"0", ceiling}, {"-5", ceiling}, {"1001", ceiling},
                 {"12abc", ceiling}, {" 7", ceiling}, {"99999999999999999999999", ceiling}};
    for (const auto &c : cases) {
        std::unique_ptr<IniStruct, decltype(&Ini_Dispose)> store(Ini_New(1), Ini_Dispose);
        if (*c.text) {
            ASSERT_EQ(netupdate::put_version_value(store.get(), netupdate::installer_size_item, c.text), 0);
        }
        EXPECT_EQ(netupdate::installer_size(store.get(), ceiling), c.size) << c.text;
    }
}

// One updater at a time: a start while another runs does nothing (every start of brivale starts one).
TEST_F(Updater, SecondStartWhileOneRunsDoesNothing)
{
    install_version("1.5");
    publish("1.6", "setup");
    int other = ::open((dir + "/" + netupdate_lock_file).c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(netupdate_start(), 1);
    rt_test::processEvents();
    EXPECT_TRUE(server->requested().empty());
    ::close(other);  // the other one ended

    rt_test::answerMessageBox(IDNO);
    EXPECT_EQ(run(), CheckEnd::Declined);
}

// args: lock file, ready file. A local user who may read the program folder but not write its files
// (nobody, when the test runs as root) locks the updater's lock file as far as it may open it.
const test_child::Register lock_reader("updater-lock-reader", [](const std::vector<std::string> &args) {
    if (::getuid() == 0 && (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0))
        return 100;
    const int fd = ::open(args[0].c_str(), O_RDONLY);
    if (fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) != 0)
        return 101;
    std::ofstream(args[1]).close();
    for (;;)
        ::pause();
});

// A lock file as an older updater left it: readable to every user.
bool make_lock_file_others_may_read(const std::string& lock)
{
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0644);
    if (fd < 0) return false;
    const bool readable = ::fchmod(fd, 0644) == 0;
    ::close(fd);
    return readable;
}

// Only a writer of the program's files can hold the updater's lock: a reader's lock, also on a lock
// file that an older updater made readable to others, keeps no check from running. Before, the
// reader's shared lock kept every updater out for as long as the reader liked.
TEST_F(Updater, AReaderOfTheProgramFolderCannotHoldTheLock)
{
    install_version("1.5");
    publish("1.6", "setup");
    const std::string lock = dir + "/" + netupdate_lock_file;
    ASSERT_TRUE(make_lock_file_others_may_read(lock));
    const fs::path shared = fs::path(dir) / "shared";  // where the reader may say that it is ready
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all);
    test_child::Child reader("updater-lock-reader", {lock, (shared / "ready").string()});
    for (int waited = 0; waited < 30000 && reader.running() && !fs::exists(shared / "ready"); waited += 5)
        ::usleep(5000);
    ASSERT_TRUE(fs::exists(shared / "ready"));
    rt_test::answerMessageBox(IDNO);
    EXPECT_EQ(run(), CheckEnd::Declined);
    EXPECT_EQ(fs::status(lock).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

// The lock file is the program's own: a link put at its name is not followed, so nothing is made
// where it leads and a file of the user's it leads to, locked or not, keeps no updater from running.
TEST_F(Updater, ALinkAtTheLockFileIsNeitherFollowedNorMade)
{
    install_version("1.5");
    publish("1.6", "setup");
    const std::string lock = dir + "/" + netupdate_lock_file;
    fs::create_symlink(dir + "/nowhere", lock);
    rt_test::answerMessageBox(IDNO);
    EXPECT_EQ(run(), CheckEnd::Declined);
    EXPECT_FALSE(fs::exists(dir + "/nowhere"));

    fs::remove(lock);
    { std::ofstream(dir + "/notes.txt") << "the user's notes"; }
    fs::create_symlink(dir + "/notes.txt", lock);
    int other = ::open((dir + "/notes.txt").c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    rt_test::answerMessageBox(IDNO);
    EXPECT_EQ(run(), CheckEnd::Declined);
    ::close(other);
}

// Whatever holds nothing and stands at the lock's name (a FIFO, an empty folder, a link) gives way to
// the lock file, and the lock keeps a second updater out; a folder holding something stays as it
// is, and no updater runs then.
TEST_F(Updater, LockNameHoldingSomethingElse)
{
    configure("", "");  // no check to wait for
    const std::string lock = dir + "/" + netupdate_lock_file;
    struct Case {
        const char *what;
        std::function<void()> plant;
    } cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0); }},
        {"empty folder", [&] { fs::create_directory(lock); }},
        {"dangling link", [&] { fs::create_symlink(dir + "/nowhere", lock); }},
    };
    for (const auto &c : cases) {
        fs::remove_all(lock);
        c.plant();
        ASSERT_EQ(netupdate_start(), 0) << c.what;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock))) << c.what;
        const int other = ::open(lock.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK);
        EXPECT_GE(other, 0) << c.what;
        EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0) << c.what << ": the running updater holds it";
        ::close(other);
        rt_test::waitPool();
        EXPECT_TRUE(netupdate_finish()) << c.what;
        EXPECT_FALSE(fs::exists(dir + "/nowhere")) << c.what;
    }

    fs::remove_all(lock);
    fs::create_directory(lock);
    std::ofstream(lock + "/notes.txt") << "kept";
    EXPECT_EQ(netupdate_start(), 1) << "no updater runs without its lock";
    EXPECT_EQ(file_bytes(lock + "/notes.txt"), "kept");
    fs::remove_all(lock);
}

// A lock file that cannot be written is no lock: no updater runs beside it (each would have run
// without one, side by side).
TEST_F(Updater, UnwritableLockFileKeepsEveryUpdaterOut)
{
    install_version("1.5");
    publish("1.6", "setup");
    const std::string lock = dir + "/" + netupdate_lock_file;
    std::ofstream(lock).close();
    const bool root = ::geteuid() == 0;
    const bool unwritable =
        root ? std::system(("chattr +i '" + lock + "' 2>/dev/null").c_str()) == 0 : ::chmod(lock.c_str(), 0444) == 0;
    if (!unwritable)
        GTEST_SKIP() << "no unwritable files here";
    EXPECT_EQ(netupdate_start(), 1);
    rt_test::processEvents();
    EXPECT_TRUE(server->requested().empty());
    if (root) {
        EXPECT_EQ(std::system(("chattr -i '" + lock + "'").c_str()), 0);
    }
    fs::remove(lock);
}

// A lock file others may read that cannot be replaced by one of the updater's own (its folder cannot
// be changed) is no lock either: no updater runs.
TEST_F(Updater, ALockFileOthersMayReadThatCannotBeReplacedKeepsEveryUpdaterOut)
{
    install_version("1.5");
    publish("1.6", "setup");
    const std::string lock = dir + "/" + netupdate_lock_file;
    ASSERT_TRUE(make_lock_file_others_may_read(lock));
    const bool root = ::geteuid() == 0;
    struct Unchangeable {
        std::string folder;
        bool root, made;
        ~Unchangeable()
        {
            if (made && root)
                EXPECT_EQ(std::system(("chattr -i '" + folder + "'").c_str()), 0);
            else if (made)
                ::chmod(folder.c_str(), 0755);
        }
    } unchangeable{dir, root,
                   root ? std::system(("chattr +i '" + dir + "' 2>/dev/null").c_str()) == 0
                        : ::chmod(dir.c_str(), 0555) == 0};
    if (!unchangeable.made)
        GTEST_SKIP() << "no unchangeable folders here";
    EXPECT_EQ(netupdate_start(), 1);
    rt_test::processEvents();
    EXPECT_TRUE(server->requested().empty());
}

// The downloaded version file and installer are the updater's own files: links put at their names
// are replaced, and the user's file they led to keeps its contents.
TEST_F(Updater, DownloadsReplaceLinksAtTheirNamesAndNeverWriteThroughThem)
{
    install_version("1.5");
    publish("1.6", "setup");
    { std::ofstream(dir + "/notes.txt") << "the user's notes"; }
    fs::create_symlink(dir + "/notes.txt", dir + "/" + netupdate::remote_version_file);
    fs::create_symlink(dir + "/notes.txt", dir + "/UpdateBuf/brivale.buf~");
    rt_test::answerMessageBox(IDYES);
    rt_test::answerMessageBox(IDNO);
    EXPECT_EQ(run(), CheckEnd::Deferred);
    EXPECT_EQ(file_bytes(dir + "/notes.txt"), "the user's notes");
    EXPECT_EQ(file_bytes(dir + "/UpdateBuf/brivale.exe"), "setup");
    EXPECT_FALSE(fs::is_symlink(dir + "/UpdateBuf/brivale.exe"));
}

TEST_F(Updater, TrayMenuOpensTheSitesAndEndsTheProgram)
{
    configure("", "");  // no check to wait for
    ASSERT_EQ(netupdate_start(), 0);
    rt_test::TrayRecord tray;
    ASSERT_TRUE(rt_test::trayIcon(netupdate_tray_icon(), tray));
    EXPECT_EQ(tray.image, "brivale.ico");
    EXPECT_EQ(tray.tooltip, "brivale: 更新正在下载中...");
    EXPECT_TRUE(tray.menu);
    EXPECT_EQ(tray.entries, (std::vector<std::string>{"打开https://dev.example(研发商)", "打开(定制商)", "", "exit"}));

    EXPECT_TRUE(rt_test::trayPick(netupdate_tray_icon(), 1));
    ASSERT_EQ(rt_test::opened().size(), 1u);
    EXPECT_EQ(rt_test::opened()[0].path, "https://dev.example");
    EXPECT_TRUE(rt_test::trayPick(netupdate_tray_icon(), 2));
    EXPECT_EQ(rt_test::opened().size(), 1u) << "no customiser's site set";

    EXPECT_TRUE(rt_test::trayPick(netupdate_tray_icon(), 4));
    QTimer::singleShot(3000, [] { QuitUserInterface(99); });
    EXPECT_EQ(RunUserInterface(), 0);
    rt_test::waitPool();
    EXPECT_TRUE(netupdate_finish());
    EXPECT_TRUE(rt_test::trayIcons().empty());
}

}  // namespace

namespace {

bool running(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto state = line.rfind(") ");
    return !line.empty() && state != std::string::npos && line.compare(state + 2, 1, "Z") != 0;
}

pid_t pid_in(const std::string &path)
{
    pid_t pid = 0;
    std::ifstream(path) >> pid;
    return pid;
}

}  // namespace

// An updater that is killed outright takes its installer with it, and what the installer started.
TEST(Installer, EndsWithTheUpdaterAndAllItStarted)
{
    char pattern[] = "/tmp/netupdate_start_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string script = dir + "/installer.sh";
    std::ofstream(script) << "#!/bin/sh\nsleep 60 &\necho $! > '" << dir << "/helper.pid'\necho $$ > '" << dir
                          << "/installer.pid'\nwait\n";
    const char *argv[] = {NETUPDATE_START_CHILD, script.c_str(), nullptr};
    pid_t updater = 0;
    ASSERT_EQ(::posix_spawn(&updater, argv[0], nullptr, nullptr, const_cast<char **>(argv), environ), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((pid_in(dir + "/helper.pid") == 0 || pid_in(dir + "/installer.pid") == 0) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const pid_t installer = pid_in(dir + "/installer.pid"), helper = pid_in(dir + "/helper.pid");
    EXPECT_TRUE(installer > 0 && running(installer));
    EXPECT_TRUE(helper > 0 && running(helper));
    ::kill(updater, SIGKILL);
    ::waitpid(updater, nullptr, 0);
    const auto ending = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (((installer > 0 && running(installer)) || (helper > 0 && running(helper))) &&
           std::chrono::steady_clock::now() < ending)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (pid_t left : {installer, helper})
        if (left > 0 && running(left)) {
            ADD_FAILURE() << left << " outlived the updater";
            ::kill(left, SIGKILL);
        }
    fs::remove_all(dir);
}

// The icon the tray shows is shipped in the program directory, where the updater is started.
TEST(TrayPicture, IsShippedAndDrawn)
{
    rt_test::start();
    const QImage icon(QStringLiteral(BRIVALE_PROGRAM_DIR "/brivale.ico"));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << "the corners let the panel show through";
    const QRgb middle = icon.pixel(8, 24);
    EXPECT_EQ(qAlpha(middle), 255);
    EXPECT_GT(qBlue(middle), qRed(middle)) << "the blue ground";
}

// An installer that states no size is still taken as it comes: what the network layer holds for
// the download stays small however fast the server sends (unbounded, 512 MiB from the local host
// took as much memory).
TEST_F(Updater, InstallerStreamsToDiskInBoundedMemory)
{
    install_version("1.5");
    publish("1.6", "setup");
    const long long served = 512LL << 20;
    server->serve(installer_path, {200, "", "", false, 0, served});
    rt_test::answerMessageBox(IDYES);
    rt_test::answerMessageBox(IDOK);
    struct rusage before {}, after {};
    getrusage(RUSAGE_SELF, &before);
    EXPECT_EQ(run(), CheckEnd::InstallerRejected) << "the whole body arrived and did not match its digest";
    getrusage(RUSAGE_SELF, &after);
    EXPECT_EQ(server->streamed(), served);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 128L * 1024) << "peak memory grew by this many KiB";
    EXPECT_FALSE(fs::exists(dir + "/UpdateBuf/brivale.buf~"));
}
