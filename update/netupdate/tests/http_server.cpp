#include "http_server.h"

#include <QTcpSocket>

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
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + (response.status == 200 ? " OK" : " Other") +
                       "\r\nContent-Length: " + std::to_string(response.body.size()) + "\r\nConnection: close\r\n";
    if (!response.location.empty())
        head += "Location: " + response.location + "\r\n";
    head += "\r\n";
    socket->write(head.data(), static_cast<qint64>(head.size()));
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
