// A small HTTP server inside the test program, served by the test thread's event loop.
#pragma once

#include <QTcpServer>

#include <map>
#include <string>
#include <vector>

struct HttpResponse {
    int status = 200;
    std::string body;
    std::string location;  // for redirects
    bool silent = false;   // never answer
};

class TestHttpServer : public QObject {
public:
    TestHttpServer();
    std::string base() const;  // "http://127.0.0.1:<port>"
    void serve(const std::string &path, const HttpResponse &response) { responses_[path] = response; }
    const std::vector<std::string> &requested() const { return requested_; }

private:
    void answer(class QTcpSocket *socket);
    QTcpServer server_;
    std::map<std::string, HttpResponse> responses_;
    std::vector<std::string> requested_;
    std::map<class QTcpSocket *, QByteArray> pending_;  // what each connection sent so far
};

// An address where nothing listens.
std::string unreachable_base();
