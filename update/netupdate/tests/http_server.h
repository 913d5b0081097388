// A small HTTP server inside the test program, served by the test thread's event loop.
#pragma once

#include <QTcpServer>

#include <functional>
#include <map>
#include <string>
#include <vector>

struct HttpResponse {
    int status = 200;
    std::string body;
    std::string location;  // for redirects
    bool silent = false;   // never answer
    int trickle_ms = 0;    // send the body one byte at a time, this far apart
    // A body of this many 'x' bytes, written a piece at a time as the client takes it, sent
    // without a length (the end of the connection ends it) so that the client cannot tell in advance.
    long long streamed_bytes = 0;
    std::function<void()> before_body = {};  // run on the server's thread as the answer starts
};

class TestHttpServer : public QObject {
public:
    TestHttpServer();
    std::string base() const;  // "http://127.0.0.1:<port>"
    void serve(const std::string &path, const HttpResponse &response) { responses_[path] = response; }
    const std::vector<std::string> &requested() const { return requested_; }
    long long streamed() const { return streamed_; }  // bytes of streamed bodies written so far

private:
    void answer(class QTcpSocket *socket);
    QTcpServer server_;
    std::map<std::string, HttpResponse> responses_;
    std::vector<std::string> requested_;
    long long streamed_ = 0;
    std::map<class QTcpSocket *, QByteArray> pending_;  // what each connection sent so far
};

// An address where nothing listens.
std::string unreachable_base();
