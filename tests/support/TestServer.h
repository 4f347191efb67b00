// SPDX-License-Identifier: Apache-2.0
#pragma once
// The loopback web server of tests/net/server.py, started for a test and stopped with it:
// its answers are known (200, 301, 404, 429, a slow one, a dropped connection, ...), and no
// request ever leaves the machine.

#include <sys/types.h>

#include <string>

namespace tw::test {

class TestServer {
  public:
    // `tlsCert`/`tlsKey`: serve HTTPS too; `latencyMs`: the pause before a plain page.
    explicit TestServer(const std::string& tlsCert = {}, const std::string& tlsKey = {},
                        int latencyMs = 0, const std::string& bind = "127.0.0.1");
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    bool Running() const { return port_ > 0; }
    // "http://127.0.0.1:PORT" + path (and the same over HTTPS).
    std::string Url(const std::string& path) const;
    std::string TlsUrl(const std::string& path) const;
    // What the server was asked: "METHOD PATH N" lines and "agent ..." lines.
    std::string Hits() const;
    int Port() const { return port_; }

  private:
    pid_t pid_ = -1;
    int input_ = -1;  // the server stops when this closes
    int port_ = 0, tlsPort_ = 0;
};

// A self-signed certificate for 127.0.0.1 made with openssl into `folder`: cert.pem, key.pem.
bool MakeCertificate(const std::string& folder);

}  // namespace tw::test
