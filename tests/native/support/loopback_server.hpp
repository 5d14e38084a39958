/*
 * Spawns the script with its standard output on a pipe and blocks in the constructor until the
 * script prints its port as the first line. Setup failures do not throw: they leave the process id
 * or the port unset, so tests must check running() before using port().
 */
#pragma once
// Starts tests/native/fixtures/fetch/loopback_server.py (plain HTTP, or HTTPS with a throw-away
// certificate made here with openssl and trusted only by the test that asks for it) and stops it
// when the object goes. Loopback only.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace corvanith::testing {

class LoopbackServer {
 public:
  // With `tls_folder`, makes a certificate for localhost and 127.0.0.1 there and serves HTTPS.
  explicit LoopbackServer(const std::filesystem::path& tls_folder = {}) {
    std::vector<std::string> args{"/usr/bin/python3",
                                  std::string(CORVANITH_SOURCE_DIR) + "/tests/native/fixtures/fetch/loopback_server.py"};
    if (!tls_folder.empty()) {
      // Set before openssl runs, so a filled path alone does not prove that the certificate
      // exists.
      certificate_ = tls_folder / "cert.pem";
      const auto key = tls_folder / "key.pem";
      const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
                                  "-subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout '" +
                                  key.string() + "' -out '" + certificate_.string() + "' >/dev/null 2>&1";
      if (std::system(command.c_str()) != 0) return;
      args.push_back(certificate_.string());
      args.push_back(key.string());
    }
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The script's standard output becomes the pipe's write end. The child closes the read end,
    // which only this process uses.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    // These pointers go into the strings of args, which must stay unchanged until the spawn call
    // is done.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The parent's write end is closed by now, so a script that ends without printing gives end of
    // file instead of a hang. The line is then empty and atoi makes the port 0, while "40123"
    // gives 40123.
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    port_ = std::atoi(line.c_str());
  }
  // A started process is killed and reaped even when it never reported a port, so none is left as
  // a zombie.
  ~LoopbackServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // A copy would hold the same process id, and both destructors would kill and wait for it.
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  bool running() const { return pid_ > 0 && port_ > 0; }
  int port() const { return port_; }
  const std::filesystem::path& certificate() const { return certificate_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::filesystem::path certificate_;
};

}  // namespace corvanith::testing
