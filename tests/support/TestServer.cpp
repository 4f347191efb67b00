// SPDX-License-Identifier: Apache-2.0
#include "tests/support/TestServer.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/platform/Shell.h"

namespace tw::test {

// On any failure below the object is left with port_ 0, so Running() is false and Url() names port
// 0.
TestServer::TestServer(const std::string& tlsCert, const std::string& tlsKey, int latencyMs,
                       const std::string& bind) {
    std::vector<std::string> args = {"python3", TW_TEST_SERVER, "--bind",
                                     bind,      "--latency",    std::to_string(latencyMs)};
    // With a certificate the key path is passed as well, even if it is empty.
    if (!tlsCert.empty()) args.insert(args.end(), {"--cert", tlsCert, "--key", tlsKey});
    int toServer[2], fromServer[2];
    // If a pipe cannot be made, no server is started: pid_ stays -1 and port_ stays 0.
    if (::pipe(toServer) != 0 || ::pipe(fromServer) != 0) return;
    pid_ = ::fork();
    // In the child, the read end of toServer becomes stdin and the write end of fromServer becomes
    // stdout. The unused ends are closed, and if exec fails the child exits with 127.
    if (pid_ == 0) {
        ::dup2(toServer[0], 0);
        ::dup2(fromServer[1], 1);
        ::close(toServer[1]);
        ::close(fromServer[0]);
        // execvp needs mutable, null-terminated char pointers; they point into the child's copy of
        // args, which stays alive until exec.
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(toServer[0]);
    ::close(fromServer[1]);
    // The write end is kept open. Closing it in the destructor gives the server end-of-file on
    // stdin, which stops it.
    input_ = toServer[1];
    // The first line names the ports once the server listens.
    std::FILE* out = ::fdopen(fromServer[0], "r");
    if (out) {
        // fscanf blocks until the server prints its plain port. A second number, the HTTPS port,
        // is read only when TLS was asked for, and it falls back to 0.
        if (std::fscanf(out, "%d", &port_) == 1 && !tlsCert.empty())
            if (std::fscanf(out, "%d", &tlsPort_) != 1) tlsPort_ = 0;
        // Closing the stream also closes fromServer[0].
        std::fclose(out);
    }
}

TestServer::~TestServer() {
    if (input_ >= 0) ::close(input_);
    if (pid_ > 0) {
        int status = 0;
        // It stops when its input closes; one that hangs in a slow answer is stopped.
        for (int i = 0; i < 50 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) ::usleep(20000);
        // A server still running after that is killed, and the blocking waitpid reaps it.
        if (::waitpid(pid_, &status, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
    }
}

std::string TestServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string TestServer::TlsUrl(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(tlsPort_) + path;
}

std::string TestServer::Hits() const {
    // The hit log is fetched from /_hits by a separate python3 process; any failure yields an
    // empty string.
    return RunCapture({"python3", "-c",
                       "import urllib.request,sys;"
                       "sys.stdout.write(urllib.request.urlopen(sys.argv[1]).read().decode())",
                       Url("/_hits")})
        .value_or("");
}

bool MakeCertificate(const std::string& folder) {
    int status = -1;
    RunCapture({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                folder + "/key.pem", "-out", folder + "/cert.pem"},
               &status);
    // True only when the exit status reported by RunCapture is 0.
    return status == 0;
}

}  // namespace tw::test
