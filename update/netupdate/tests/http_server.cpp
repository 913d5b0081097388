#include "http_server.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

TestHttpServer::TestHttpServer()
{
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = server_.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            // A later connection may get the same address: no half request is handed on to it.
            QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] { pending_.erase(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

std::string TestHttpServer::base() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()); }

void TestHttpServer::answer(QTcpSocket *socket)
{
    QByteArray &buffer = pending_[socket];
    buffer += socket->readAll();
    if (!buffer.contains("\r\n\r\n"))
        return;
    QList<QByteArray> words = buffer.left(buffer.indexOf("\r\n")).split(' ');
    buffer.clear();
    std::string path = words.size() > 1 ? words[1].toStdString() : "";
    requested_.push_back(path);
    auto found = responses_.find(path);
    HttpResponse response = found != responses_.end() ? found->second : HttpResponse{404, "not found", ""};
    if (response.silent)
        return;
    if (response.before_body)
        response.before_body();
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + (response.status == 200 ? " OK" : " Other") +
                       "\r\nConnection: close\r\n";
    if (response.streamed_bytes == 0)
        head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    if (!response.location.empty())
        head += "Location: " + response.location + "\r\n";
    head += "\r\n";
    socket->write(head.data(), static_cast<qint64>(head.size()));
    if (response.trickle_ms > 0) {
        auto timer = new QTimer(socket);
        auto sent = std::make_shared<std::size_t>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body = response.body] {
            if (*sent == body.size()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(body.data() + (*sent)++, 1);
        });
        timer->start(response.trickle_ms);
        return;
    }
    if (response.streamed_bytes > 0) {
        // Another piece only when the last one has gone out.
        auto left = std::make_shared<long long>(response.streamed_bytes);
        auto next = [this, socket, left] {
            if (socket->bytesToWrite() > 0)
                return;
            if (*left == 0) {
                socket->disconnectFromHost();
                return;
            }
            const long long piece = std::min<long long>(*left, 1 << 20);
            socket->write(QByteArray(static_cast<qsizetype>(piece), 'x'));
            *left -= piece;
            streamed_ += piece;
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, next);
        next();
        return;
    }
    socket->write(response.body.data(), static_cast<qint64>(response.body.size()));
    socket->disconnectFromHost();
}

std::string unreachable_base()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    int port = probe.serverPort();
    probe.close();
    return "http://127.0.0.1:" + std::to_string(port);
}
