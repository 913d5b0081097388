#include "download.h"

#include "fs_name.h"
#include "fs_name_qt.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>

namespace netupdate {

namespace {

// Addresses are GBK text like every setting (the release tool stores them so).
QUrl parse(const std::string &url)
{
    auto text = fsname::text_to_fs(url);
    return text ? QUrl(QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size())), QUrl::StrictMode) : QUrl();
}

// Runs one request to its end in a local event loop; every piece of data goes to sink, which
// returns false to stop the transfer.
DownloadResult fetch(const std::string &url, const DownloadLimits &limits, const std::atomic<bool> *cancel,
                     const std::function<bool(const QByteArray &)> &sink)
{
    if (!downloadable_address(url))
        return DownloadResult::BadAddress;
    QNetworkAccessManager manager;
    QNetworkRequest request(parse(url));
    // Always from the server: the version file must never come from a cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(limits.max_redirects);
    request.setTransferTimeout(limits.timeout_ms);

    QNetworkReply *reply = manager.get(request);
    reply->setReadBufferSize(download_read_buffer);
    DownloadResult result = DownloadResult::Done;
    long long received = 0;
    QEventLoop loop;
    auto stop = [&](DownloadResult why) {
        if (result == DownloadResult::Done)
            result = why;
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        QByteArray piece = reply->readAll();
        received += piece.size();
        if (received > limits.max_bytes)
            stop(DownloadResult::TooLarge);
        else if (!sink(piece))
            stop(DownloadResult::Failed);
    });
    // A length announced over the limit is refused before anything of it is taken.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limits.max_bytes)
            stop(DownloadResult::TooLarge);
    });
    QObject::connect(reply, &QNetworkReply::redirected, &loop, [&](const QUrl &to) {
        if (!downloadable_address(reply->url().resolved(to).toString().toStdString()))
            stop(DownloadResult::BadAddress);
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (cancel && cancel->load())
            stop(DownloadResult::Cancelled);
    });
    watch.start(50);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { stop(DownloadResult::Failed); });
    deadline.start(std::chrono::milliseconds(limits.deadline_ms));
    if (!reply->isFinished())
        loop.exec();
    if (result == DownloadResult::Done) {
        int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status != 200)
            result = DownloadResult::Failed;
        else if (QByteArray rest = reply->readAll(); !rest.isEmpty()) {
            received += rest.size();
            if (received > limits.max_bytes)
                result = DownloadResult::TooLarge;
            else if (!sink(rest))
                result = DownloadResult::Failed;
        }
    }
    delete reply;
    return result;
}

}  // namespace

long long installer_deadline_ms(long long bytes)
{
    constexpr long long slow_line_bytes_per_second = 8 * 1024;
    return 60000 + bytes / slow_line_bytes_per_second * 1000;
}

bool downloadable_address(const std::string &url)
{
    QUrl parsed = parse(url);
    QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == "http" || scheme == "https") && !parsed.host().isEmpty();
}

DownloadResult download_to_file(const std::string &url, const std::string &path, const DownloadLimits &limits,
                                 const std::atomic<bool> *cancel)
{
    return download_to_file(url, AT_FDCWD, path, limits, cancel);
}

DownloadResult download_to_file(const std::string &url, int folder, const std::string &name,
                                 const DownloadLimits &limits, const std::atomic<bool> *cancel)
{
    if (!downloadable_address(url))
        return DownloadResult::BadAddress;
    // The updater's own file: whatever stands at the name (a link among them) gives its place to a
    // new file, and nothing is written where a link leads.
    if (fsname::unlinkat(folder, name) != 0 && errno != ENOENT)
        return DownloadResult::Failed;
    const int fd = fsname::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return DownloadResult::Failed;
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        fsname::unlinkat(folder, name);
        return DownloadResult::Failed;
    }
    DownloadResult result = fetch(url, limits, cancel, [&](const QByteArray &piece) {
        return file.write(piece) == piece.size();
    });
    if (result == DownloadResult::Done && !file.flush())
        result = DownloadResult::Failed;
    file.close();
    if (result != DownloadResult::Done)
        fsname::unlinkat(folder, name);
    return result;
}

DownloadResult download_to_memory(const std::string &url, std::string *contents, const DownloadLimits &limits,
                                   const std::atomic<bool> *cancel)
{
    contents->clear();
    DownloadResult result = fetch(url, limits, cancel, [&](const QByteArray &piece) {
        contents->append(piece.constData(), static_cast<std::size_t>(piece.size()));
        return true;
    });
    if (result != DownloadResult::Done)
        contents->clear();
    return result;
}

}  // namespace netupdate
