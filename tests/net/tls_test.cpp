// https against a server whose certificate the test makes: refused while nothing vouches for
// it, read once the test trusts its authority.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "net/reader_fixture.h"

extern char** environ;

namespace net_tests {
namespace {

// Runs a program to its end; its exit status, -1 when it could not start.
int RunQuietly(std::vector<std::string> args) {
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must stay unchanged until the spawn. The
    // list ends with a null pointer, as posix_spawnp requires.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal has no exit status and also gives -1, so callers need only
    // compare with 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The https server script, fed through pipes: it prints its port and ends when its input
// closes.
class TlsServer {
public:
    TlsServer(const std::string& cert, const std::string& key, const std::string& file) {
        int in[2], out[2];
        // Close-on-exec keeps the parent's pipe ends out of the child. If the child inherited the
        // write end of its own input, it would never see that input close. The copies made on
        // descriptors 0 and 1 stay open.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::string script = std::string(QUORL_TESTS_DIR) + "/net/tls_server.py";
        std::vector<std::string> args = {"python3", script, cert, key, file};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const bool spawned = posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops the child's ends. With out[1] still open here, the read below would
        // hang if the script died before printing.
        close(in[0]);
        close(out[1]);
        input_ = in[1];
        // A failed spawn leaves the pid unspecified; 0 tells the destructor that there is no child
        // to wait for.
        if (!spawned) pid_ = 0;
        if (FILE* f = fdopen(out[0], "r")) {
            // Blocks until the script prints its port or its output ends. In the second case
            // port() stays 0, which the test asserts against.
            if (fscanf(f, "%d", &port_) != 1) port_ = 0;
            fclose(f);
        }
    }
    ~TlsServer() {
        // Closing the input is what ends the script, so it must come before the wait, which would
        // otherwise never return.
        if (input_ >= 0) close(input_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    int port() const { return port_; }

private:
    pid_t pid_ = 0;
    int input_ = -1;
    int port_ = 0;
};

TEST_F(NetReader, HttpsVerifiesTheServersCertificate) {
    const std::string cert = TempPath("cert.pem"), key = TempPath("key.pem"), file = TempPath("a.gif");
    // The certificate is self-signed and names only localhost. Any result but 0, a missing program
    // included, skips the test.
    if (RunQuietly({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=localhost", "-addext",
                    "subjectAltName=DNS:localhost"}) != 0)
        GTEST_SKIP() << "openssl cannot make a certificate here (scripts/deps.sh installs it)";
    const std::vector<uint8_t> body = Pattern(20000);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size()));
    TlsServer tls(cert, key, file);
    ASSERT_NE(tls.port(), 0) << "the https server did not start";
    const std::string port = std::to_string(tls.port());
    const std::string location = "https://localhost:" + port + "/a.gif";

    Lower(10000);
    Read(location);
    ASSERT_TRUE(Completed());
    EXPECT_EQ(LastCompletion().status, rt::kAsyncStatusFailed) << "a certificate nobody vouches for was accepted";

    net::Limits trusting;
    // Being self-signed, the server's certificate serves as its own authority. The url is the same
    // as before, so only the trust explains the different result.
    trusting.trustedAuthorities = cert;
    net::SetLimits(trusting);
    heard.clear();
    Read(location);
    ASSERT_TRUE(Completed());
    EXPECT_EQ(LastCompletion().status, rt::kAsyncStatusComplete);
    EXPECT_EQ(LastCompletion().bytes, body);

    // Trusted, but not for the name asked for: still refused.
    heard.clear();
    // Same server and port, but the certificate lists the DNS name localhost and not this address,
    // so the name check fails although the authority is still trusted.
    Read("https://127.0.0.1:" + port + "/a.gif");
    ASSERT_TRUE(Completed());
    EXPECT_EQ(LastCompletion().status, rt::kAsyncStatusFailed);
}

}  // namespace
}  // namespace net_tests
